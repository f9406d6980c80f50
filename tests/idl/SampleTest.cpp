// Generator paths beyond VelmoraLib: defaults of missing optional arguments,
// VARIANT arguments and results, enum and double values.
#include <gtest/gtest.h>

#include <QString>

#include "SampleLib.tlh"  // the wrappers of the optional and VARIANT paths must compile
#include "SampleLib_h.h"
#include "com/atl.h"

namespace {

// Records what Defaults receives, so a test can see which values the dispatch layer filled in.
class FakeSample : public com::IDispatchImpl<FakeSample, ISample> {
public:
    LONG a = 0, b = 0;
    QString c;
    // The type and scode of the VARIANT argument d, recorded as they arrived.
    VARTYPE dType = VT_EMPTY;
    SCODE dCode = 0;
    SampleColor color = scRed;

    // The reference counts are fixed values because the fake lives on the stack.
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override { *ppv = nullptr; return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Returns a_ + b_, so a result of 15 shows that a was 10 and the default 5 was applied to b.
    STDMETHODIMP Defaults(LONG a_, LONG b_, BSTR c_, VARIANT d, VARIANT* result) override {
        a = a_;
        b = b_;
        c = QString::fromUtf16(c_);
        dType = d.vt;
        dCode = d.scode;
        result->vt = VT_I4;
        result->lVal = a_ + b_;
        return S_OK;
    }
    STDMETHODIMP get_Color(SampleColor* p) override { *p = color; return S_OK; }
    STDMETHODIMP put_Color(SampleColor v) override { color = v; return S_OK; }
    STDMETHODIMP Scale(double f, double* p) override { *p = f * 2; return S_OK; }
};

TEST(Sample, MissingOptionalArgumentsTakeTheirDefaults) {
    FakeSample s;
    VARIANT args[2];
    VariantInit(&args[0]);
    // rgvarg is reversed, so args[0] is b, passed as explicitly missing. c and d are not passed at
    // all.
    args[0].vt = VT_ERROR;  // b passed as missing
    args[0].scode = DISP_E_PARAMNOTFOUND;
    VariantInit(&args[1]);
    args[1].vt = VT_I4;  // a
    args[1].lVal = 10;
    DISPPARAMS params{args, nullptr, 2, 0};
    VARIANT result;
    ASSERT_EQ(s.Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(s.a, 10);
    EXPECT_EQ(s.b, 5);
    EXPECT_EQ(s.c, QStringLiteral("dflt"));
    // The VARIANT d, when absent, must arrive as VT_ERROR carrying DISP_E_PARAMNOTFOUND.
    EXPECT_EQ(s.dType, VT_ERROR);
    EXPECT_EQ(s.dCode, DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 15);
}

TEST(Sample, EnumAndDoubleValues) {
    FakeSample s;
    VARIANT value;
    VariantInit(&value);
    // The put value is sent as VT_I2 and must be coerced to SampleColor through identifier 2.
    value.vt = VT_I2;
    value.iVal = scBlue;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&value, &named, 1, 1};
    EXPECT_EQ(s.Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(s.color, scBlue);

    VARIANT factor;
    VariantInit(&factor);
    factor.vt = VT_R8;
    factor.dblVal = 1.25;
    // Identifier 3 is Scale: 1.25 doubled is 2.5. Both are exact in binary, so comparing them for
    // equality is sound.
    DISPPARAMS call{&factor, nullptr, 1, 0};
    VARIANT result;
    EXPECT_EQ(s.Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &call, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_R8);
    EXPECT_EQ(result.dblVal, 2.5);
    EXPECT_EQ(SampleLib_MajorVersion, 2);
    EXPECT_EQ(SampleLib_MinorVersion, 1);
}

}  // namespace
