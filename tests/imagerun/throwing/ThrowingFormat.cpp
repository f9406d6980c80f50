// An image format whose decoder throws: a file that starts with "THROWME!" is
// recognised as a 4×4 image, and reading its pixels throws std::runtime_error.
// Loaded as a Qt image-format plugin by tests that need a decoding to fail so.
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QVariant>
#include <stdexcept>

namespace {

const QByteArray kMagic = QByteArrayLiteral("THROWME!");

bool Starts(QIODevice* device) { return device && device->peek(kMagic.size()) == kMagic; }

class ThrowingHandler : public QImageIOHandler {
public:
    bool canRead() const override {
        if (!Starts(device())) return false;
        setFormat("throwing");
        return true;
    }
    bool read(QImage*) override { throw std::runtime_error("decoding threw"); }
    bool supportsOption(ImageOption option) const override { return option == Size || option == ImageFormat; }
    QVariant option(ImageOption option) const override {
        if (option == Size) return QSize(4, 4);
        if (option == ImageFormat) return int(QImage::Format_RGB32);
        return {};
    }
};

}  // namespace

class ThrowingPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "throwing.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override {
        if (format == "throwing") return CanRead;
        return format.isEmpty() && Starts(device) ? CanRead : Capabilities();
    }
    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override {
        auto* handler = new ThrowingHandler;
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

#include "ThrowingFormat.moc"
