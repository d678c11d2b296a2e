// An icon made when a picture of it is first asked for: the engine answers
// every drawing question with the icon that Icon() makes once. Qt reads an
// icon's picture files (and loads its image plugins to ask which reads
// them) as soon as the icon is made, so icons that the first drawing of the
// window does not need are made this way.
#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QList>
#include <QPainter>
#include <QPixmap>

class TLaterIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }

protected:
    // The icon, made on the first call.
    virtual const QIcon& Icon() = 0;
};
