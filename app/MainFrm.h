// The main window: browse list, opening and showing items, navigation,
// panning, library browsing, export, clipboard and the dialogs' commands.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Folder.h"
#include "platform/NameList.h"

class QAction;
class QCursor;
class QLabel;
class QMenu;
class QMenuBar;
class QPixmap;
class QScrollArea;
class QStackedWidget;
class QToolBar;
class QToolButton;
class TSlf;
class TSti;

// The picture control: shows one picture (its bitmap) at its own size, with
// the pixels of the transparent colour see-through while Transparent is on.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    // The picture's bitmap; ShowPage draws into it.
    TBitmap& Bitmap() { return bitmap_; }
    const TBitmap& Bitmap() const { return bitmap_; }
    // True once the picture holds something (a page, a BMP, a pasted image).
    bool HasPicture() const { return hasPicture_; }
    void SetHasPicture(bool has) { hasPicture_ = has; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    std::uint32_t TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(std::uint32_t colour);
    // The bitmap changed: rebuild what is painted and take the bitmap's size.
    void Modified();
    // What the control paints (the bitmap with transparency applied).
    const QImage& Shown() const { return shown_; }

signals:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Converts the bitmap into what is painted.
    void Rebuild();

    TBitmap bitmap_;
    QImage shown_;
    bool stale_ = false;  // the transparency changed since the last Rebuild
    bool hasPicture_ = false;
    bool transparent_ = false;
    std::uint32_t transparentColor_ = 0;
};

// Key codes of CountShowerKeyDown (the window system's virtual-key codes).
namespace vk {
inline constexpr int kBack = 8;
inline constexpr int kReturn = 13;
inline constexpr int kEscape = 27;
inline constexpr int kSpace = 32;
inline constexpr int kLeft = 37;
inline constexpr int kRight = 39;
}  // namespace vk

// The two custom cursors: 1 the arrow, 2 the hand while panning.
int ScreenCursor();
// Makes cursor 1 or 2 the cursor of every window of the program.
void SetScreenCursor(int number);
// The custom cursor of that number (32 x 32, hot spot at the top-left pixel).
QCursor CustomCursor(int number);

// The tool bar's image list: kGlyphCount glyphs of 16 x 16.
inline constexpr int kGlyphCount = 11;
QPixmap ToolGlyph(int index);

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);  // lays out the window, then FormCreate
    ~TMainForm() override;                          // FormDestroy

    // --- start-up and the main window
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void OpenClick(QObject* sender);
    void ExitClick(QObject* sender);
    int OpenPath(const std::string& path);
    int ShowItem();
    int ShowPage();
    void UpdateCaption(const std::string& name, int width, int height);
    void ReportResult(int code);

    // --- browsing and navigation
    void NextBtnClick(QObject* sender);
    void NextPageBtnClick(QObject* sender);
    void CountShowerKeyDown(int key, Qt::KeyboardModifiers shift);
    void DropFiles(const QStringList& paths);
    void ImageMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void ImageMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void ImageMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void SpeedButton1Click(QObject* sender);
    void TransparentOldClick(QObject* sender);
    void AllPagesinOneOldClick(QObject* sender);
    void SetWorkspColor(QObject* sender);

    // --- export and clipboard (MainFrmExport.cpp)
    void SaveAsBtnClick(QObject* sender);
    void CopyBtnClick(QObject* sender);
    void PasteBtnClick(QObject* sender);

    // --- the dialogs (MainFrmExport.cpp)
    void InfoBtnClick(QObject* sender);
    void AboutClick(QObject* sender);
    void PropertiesClick(QObject* sender);

    // --- browse state
    TSti* StiImage = nullptr;
    TSlf* SlfLibrary = nullptr;
    TNameList* Items = nullptr;
    int Mode = 0;  // 0 picture folder, 1 STI folder, 2 library
    int ItemIndex = 0;
    int PageIndex = 0;
    bool Panning = false;
    int PanStartX = 0;
    int PanStartY = 0;

    // --- controls (objectName = the member's name)
    QToolBar* ToolBar = nullptr;
    QToolButton* OpenBtn = nullptr;
    QToolButton* SaveAsBtn = nullptr;
    QToolButton* CopyBtn = nullptr;
    QToolButton* PasteBtn = nullptr;
    QToolButton* AddBtn = nullptr;
    QToolButton* DelBut = nullptr;
    QToolButton* InfoBtn = nullptr;
    QToolButton* PrevBtn = nullptr;
    QToolButton* NextBtn = nullptr;
    QToolButton* PrevPageBtn = nullptr;
    QToolButton* NextPageBtn = nullptr;
    QLabel* CountShower = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QStackedWidget* Notebook = nullptr;
    QScrollArea* ScrollBox = nullptr;
    TImage* Image = nullptr;
    TFolderListing FileListBox;  // the hidden folder listing

    // Menu items (QAction objectName = the item's name).
    QAction* Open = nullptr;
    QAction* SaveAs = nullptr;
    QAction* Exit = nullptr;
    QAction* Properties = nullptr;
    QAction* NextFile = nullptr;
    QAction* PrevFile = nullptr;
    QAction* NextPage = nullptr;
    QAction* PrevPage = nullptr;
    QAction* About = nullptr;
    // The menus and the hidden items.
    QMenuBar* MainMenu = nullptr;
    QMenu* File = nullptr;
    QMenu* Options = nullptr;
    QMenu* View = nullptr;
    QMenu* Help = nullptr;
    QAction* N1 = nullptr;
    QAction* TransparentOld = nullptr;
    QAction* AllPagesinOneOld = nullptr;
    QAction* WriteDispOld = nullptr;
    QMenu* WorkspaceColorOld = nullptr;
    QAction* Gray = nullptr;
    QAction* Black = nullptr;
    QAction* White = nullptr;
    QAction* Red = nullptr;
    QAction* Green = nullptr;
    QAction* Blue = nullptr;
    QAction* Associate1 = nullptr;
    // The tool bar's two separators.
    QAction* ToolButton3 = nullptr;
    QAction* ToolButton10 = nullptr;

    // The Open dialog's initial folder and the Save dialog's proposed name.
    QString OpenDialogInitialDir;
    QString SaveDialogFileName;

    // Sets the background of the picture area (the workspace colour).
    void SetWorkspaceColor(std::uint32_t colour);
    std::uint32_t WorkspaceColor() const { return workspaceColor_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateControls();
    void CreateMenus();
    // Mode 0: loads the BMP file into the picture's bitmap (raises EPlatformError).
    void LoadPicture(const std::string& name);

    bool shown_ = false;
    bool ownsCursor_ = false;
    std::uint32_t workspaceColor_ = 0x808080;
};
