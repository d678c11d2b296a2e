// The palette window: the 256 entries of the image on screen as a 16 x 16
// grid, entry 0 marked as the see-through one; the entry under the pointer
// is named below the grid, and the entry of the picture pixel under the
// pointer is outlined.
#pragma once

#include <QColor>
#include <QWidget>
#include <array>
#include <cstdint>

class QLabel;

class TPaletteGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCell = 16;
    static constexpr int kSide = 16;  // entries on each side of the grid

    explicit TPaletteGrid(QWidget* parent = nullptr);
    // 256 x (red, green, blue), or null for a picture without a palette.
    void SetPalette(const std::array<std::uint8_t, 768>* palette);
    bool HasPalette() const { return hasPalette_; }
    QColor Colour(int index) const;
    // The entry outlined (-1: none).
    void SetMarked(int index);
    int Marked() const { return marked_; }
    // The entry at a point of the grid, -1 outside it.
    static int EntryAt(QPoint at);
    // The entry under the pointer (-1: none).
    int Hovered() const { return hovered_; }

signals:
    void HoverChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::array<std::uint8_t, 768> palette_{};
    bool hasPalette_ = false;
    int marked_ = -1;
    int hovered_ = -1;
};

class TPaletteForm : public QWidget {
    Q_OBJECT
public:
    explicit TPaletteForm(QWidget* parent = nullptr);
    void SetPalette(const std::array<std::uint8_t, 768>* palette);
    void SetMarked(int index);
    // "index 12: 255, 0, 0", or what the window shows without a palette.
    QString EntryText(int index) const;

    TPaletteGrid* Grid = nullptr;
    QLabel* EntryLine = nullptr;

signals:
    void Closed();

protected:
    void hideEvent(QHideEvent* event) override;
    // Keys go to the main window, which serves them all.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowEntry(int index);
};
