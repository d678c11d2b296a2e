// The Qt image plugin for STI images (libqsti.so, format "sti"): Qt programs
// that read pictures through QImageReader (image viewers, file managers'
// thumbnails) open STI images with it. Built for Qt 6, and for Qt 5 from the
// same source.
//
// A page comes out as QImage::Format_Indexed8 with the image's palette,
// entry 0 see-through; the 16-bit picture as QImage::Format_RGB32. Each
// image carries its page's offsets as the texts "OffsetX" and "OffsetY". An
// indexed image of two pages or more is an animation: its images are the
// frames of playback, each page drawn at its offsets inside the box that
// holds all pages (index 0 around it), 15 a second, looping; imageCount(),
// jumpToImage() and jumpToNextImage() step through them. A damaged file is
// refused: read() fails and no image comes out.
#pragma once

#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <memory>

class TStiFrames;

class TStiImageHandler : public QImageIOHandler {
public:
    TStiImageHandler();
    ~TStiImageHandler() override;

    // True when the device's next bytes begin with "STCI" (nothing is read).
    static bool CanRead(QIODevice* device);

    bool canRead() const override;
    bool read(QImage* image) override;
    int imageCount() const override;
    bool jumpToImage(int imageNumber) override;
    bool jumpToNextImage() override;
    int currentImageNumber() const override;
    QRect currentImageRect() const override;
    int nextImageDelay() const override;
    int loopCount() const override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;

private:
    // Reads and opens the device's image once; false when it is refused.
    bool Load() const;
    QSize ImageSize(int index) const;

    mutable std::unique_ptr<TStiFrames> frames_;
    mutable bool loaded_ = false;
    mutable bool usable_ = false;
    int current_ = 0;
};

class TStiImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "sti.json")
public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};
