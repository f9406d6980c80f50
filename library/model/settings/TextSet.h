// CTextSet: one text setting of a project (coclass TextSet): a code, a
// name, six layout values, the fixed column widths and the exclusion rules.
#pragma once

#include <QString>
#include <vector>

#include "model/settings/ComClass.h"

// One exclusion rule of a text setting.
struct stTextExclusionSet {
    QString Reg;       // expression selecting the lines; empty selects every line
    LONG SetType = 0;  // 0 a range of characters, 1 a column, 2 the whole line
    LONG StartNo = 0;  // first character of the range, from 1
    LONG Len = 0;      // characters in the range
    LONG ColNo = 0;    // column number, from 1
    QString Memo;      // the user's comment
};

class CTextSet : public com::CoClass<CTextSet, ITextSet> {
public:
    CTextSet();

    HRESULT FinalConstruct();
    void FinalRelease();

    STDMETHOD(get_CountFix)(LONG* pVal) override;
    STDMETHOD(get_CountExc)(LONG* pVal) override;
    STDMETHOD(get_CD)(BSTR* pVal) override;
    STDMETHOD(put_CD)(BSTR newVal) override;
    STDMETHOD(get_Name)(BSTR* pVal) override;
    STDMETHOD(put_Name)(BSTR newVal) override;
    STDMETHOD(get_FileType)(BSTR* pVal) override;
    STDMETHOD(put_FileType)(BSTR newVal) override;
    STDMETHOD(get_SampleRow)(BSTR* pVal) override;
    STDMETHOD(put_SampleRow)(BSTR newVal) override;
    STDMETHOD(get_TitleRow)(BSTR* pVal) override;
    STDMETHOD(put_TitleRow)(BSTR newVal) override;
    STDMETHOD(get_QuotationMK)(BSTR* pVal) override;
    STDMETHOD(put_QuotationMK)(BSTR newVal) override;
    STDMETHOD(get_DelimiterID)(BSTR* pVal) override;
    STDMETHOD(put_DelimiterID)(BSTR newVal) override;
    STDMETHOD(get_Delimiter)(BSTR* pVal) override;
    STDMETHOD(put_Delimiter)(BSTR newVal) override;
    STDMETHOD(ClearData)() override;
    STDMETHOD(CopyData)(ITextSet* pVal) override;
    STDMETHOD(AddFix)(LONG lLen) override;
    STDMETHOD(AddExc)(BSTR bstrReg, LONG lSetType, LONG lstartNo, LONG lLen, LONG lColNo, BSTR bstrMemo) override;
    STDMETHOD(DeleteFix)(LONG lIndex) override;
    STDMETHOD(DeleteExc)(LONG lIndex) override;
    STDMETHOD(DeleteAllFix)() override;
    STDMETHOD(DeleteAllExc)() override;
    STDMETHOD(GetFix)(LONG lIndex, LONG* pLen) override;
    STDMETHOD(PutFix)(LONG lIndex, LONG lLen) override;
    STDMETHOD(GetExc)(LONG lIndex, BSTR* pReg, LONG* pSetType, LONG* pStartNo, LONG* pLen, LONG* pColNo,
                      BSTR* pMemo) override;
    STDMETHOD(PutExc)(LONG lIndex, BSTR bstrReg, LONG lSetType, LONG lstartNo, LONG lLen, LONG lColNo,
                      BSTR bstrMemo) override;

private:
    std::vector<LONG> m_arrFix;
    std::vector<stTextExclusionSet> m_arrExc;
    QString m_strCD;
    QString m_strName;
    QString m_strFileType;
    QString m_strSampleRow;
    QString m_strTitleRow;
    QString m_strQuotationMK;
    QString m_strDelimiterID;
    QString m_strDelimiter;
};
