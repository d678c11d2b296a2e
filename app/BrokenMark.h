// The broken-picture mark: a grey frame with a red crack, as the gallery
// draws it for a cell whose file cannot be shown, and the widget that shows
// it with its reason over the picture view when the page shown is damaged.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class QPainter;

// The mark, centred in `box`, half its shorter side.
void DrawBrokenMark(QPainter& p, const QRect& box);

// The mark and, below it, the reason in words (wrapped), on the window's
// background colour, filling the widget.
class TBrokenMark : public QWidget {
    Q_OBJECT
public:
    explicit TBrokenMark(QWidget* parent = nullptr);
    void SetText(const QString& text);
    QString Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
