// The main window: browse list, opening and showing items, navigation,
// panning, library browsing, export, clipboard and the dialogs' commands.
// Its parts live in files by role: MainFrm.cpp the layout, start-up and
// shut-down; MainActions.cpp the table of menus and keys; MainFrmShow.cpp
// opening and showing; MainFrmStep.cpp the step through files and pages, the
// keys' dispatch and drops;
// MainFrmExport.cpp Save as, Copy, Paste and the dialogs; MainFrmOptions.cpp,
// MainFrmZoom.cpp, MainFrmAnimation.cpp and MainFrmStatus.cpp the Picture
// menu's additions. The picture view (PictureView.h) owns zoom and panning.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Glyphs.h"
#include "app/MainActions.h"
#include "app/Picture.h"
#include "app/PictureFile.h"
#include "app/PictureView.h"
#include "app/ViewOptions.h"
#include "formats/Check.h"
#include "platform/Folder.h"
#include "platform/NameList.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QStackedWidget;
class QToolBar;
class QToolButton;
class TSlf;
class TSti;
class TStiPalette;
class QStatusBar;
class QTimer;
class TPaletteForm;
class TGalleryView;
class TSoldierColours;
class TSoldierColoursForm;

// What a step moves through, and where to.
enum class TStepUnit { kFile, kPage };
enum class TStepTo { kNext, kPrevious, kFirst, kLast };

// Browse modes: what the names of Items are.
namespace mode {
inline constexpr int kPictureFolder = 0;  // the BMP, PNG or PCX pictures of a folder
inline constexpr int kStiFolder = 1;      // the STI files of a folder
inline constexpr int kLibrary = 2;        // the STI images inside a library
}  // namespace mode

// The caption before anything is shown, and its first word afterwards.
inline constexpr char kProgramTitle[] = "Velmora";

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
    rc OpenPath(const std::string& path);
    rc ShowItem();
    void ReportRefusal(const TResult& opened, const std::string& name);
    rc ShowPage();
    void UpdateCaption(const std::string& name, int width, int height);
    void ReportResult(rc code);

    // --- browsing and navigation
    // The one step through the browse list or the image's pages, for keys,
    // buttons, menus and playback. A file step does nothing with fewer than
    // two items; a page step nothing for a BMP, the sheet or fewer than two
    // pages; Next and Previous wrap around; First and Last do nothing when
    // already there. Ends playback.
    void Step(TStepUnit unit, TStepTo to);
    // Shows the item of the browse list (kFile) or the page of the image
    // (kPage) at the index, as a step to it does (the gallery opens its items
    // through it): ShowItem's or ShowPage's result; rc::kNoItem for an index
    // outside the list or the pages, and for pages of a BMP or the sheet.
    rc ShowAt(TStepUnit unit, int index);
    // Enter: maximises the window in its normal state, restores it otherwise.
    void MaximizeOrRestore();
    void DropFiles(const QStringList& paths);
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
    // The settings of the dialog take effect: transparency, the workspace
    // colour, and an STI page drawn again.
    void ApplyDialogSettings();

    // --- browse state
    TSti* StiImage = nullptr;
    TSlf* SlfLibrary = nullptr;
    TNameList* Items = nullptr;
    int Mode = mode::kPictureFolder;
    int ItemIndex = 0;
    int PageIndex = 0;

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
    TPictureView* ScrollBox = nullptr;  // the picture view
    TImage* Image = nullptr;            // the picture control inside it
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
    std::uint32_t WorkspaceColor() const;

    // --- additions to the window as laid out: the Picture menu's switches
    // (MainFrmOptions.cpp), zoom and the free window size (MainFrmZoom.cpp),
    // animation (MainFrmAnimation.cpp), the status bar and the palette
    // window (MainFrmStatus.cpp). Their settings live in the settings store.
    void ZoomInClick(QObject* sender);
    void ZoomOutClick(QObject* sender);
    void ActualSizeClick(QObject* sender);
    void FitToWindowClick(QObject* sender);
    // Zooms to a whole factor, keeping the picture point at `anchor` (in the
    // scroll box's viewport) where it is.
    void ZoomAbout(int factor, QPoint anchor);
    void FreeWindowSizeClick(QObject* sender);
    void CheckerboardClick(QObject* sender);
    void PlayClick(QObject* sender);
    void FrameRateClick(int rate);
    void AnimationFrame();
    // Ends playback; with showPage, the page it stopped at is shown as
    // ShowPage shows it.
    void StopAnimation(bool showPage = false);
    bool Playing() const;
    void StatusBarClick(QObject* sender);
    void PaletteClick(QObject* sender);
    // Full screen, free of the window's size limits while it lasts.
    void FullScreenClick(QObject* sender);
    // A drag with the left button pans as the right button does.
    void LeftButtonPansClick(QObject* sender);
    // File > Recent Files (MainFrmMemory.cpp): on or off; a file opened is
    // noted; a chosen one opened, or dropped from the list when it is gone.
    void RememberRecentClick(QObject* sender);
    void NoteRecent(const std::string& path);
    void OpenRecent(const std::string& path);
    void UpdateRecentMenu();
    // The window's place and size, with Free Window Size on.
    void RestoreGeometry();
    void SaveGeometry();
    // The window's keys, from the table of actions.
    const TKeyTable& Keys() const { return keys_; }
    // The status bar's text: the pixel under the pointer, the page, the zoom,
    // or the result of a failed open.
    QString StatusText() const;
    void UpdateStatus();
    // The palette window's first place: beside the main window, not over it.
    void PlacePaletteBeside();
    // What is shown changed: the palette window and the status bar follow.
    void NoteShown(rc result);

    // --- the game's drawing (MainFrmGame.cpp): the soldiers' colour sets or
    // a whole substitute palette on the image's palette, and shadows.
    // Picture > Soldier Colours... chooses them (the dialog, or Turn Off).
    void SoldierColoursClick(QObject* sender);
    // Palette entry 254 drawn as the game draws a shadow.
    void GameShadowsClick(QObject* sender);
    // The palette the image on screen is drawn with: the image's own, or
    // recoloured while Soldier Colours is on.
    const TStiPalette& ShownPalette() const;
    // The colour of palette entry 0 as drawn: the see-through colour.
    std::uint32_t ShownTransparentColor() const;
    QAction* SoldierColours = nullptr;
    QAction* GameShadows = nullptr;
    TSoldierColoursForm* SoldierColoursForm = nullptr;  // made when first chosen

    QMenu* PictureMenu = nullptr;
    QAction* ZoomIn = nullptr;
    QAction* ZoomOut = nullptr;
    QAction* ActualSize = nullptr;
    QAction* FitToWindow = nullptr;
    QAction* Play = nullptr;
    QMenu* FrameRateMenu = nullptr;
    QAction* Checkerboard = nullptr;
    QAction* FreeWindowSize = nullptr;
    QAction* ShowStatusBar = nullptr;
    QAction* ShowPalette = nullptr;
    QAction* FirstFile = nullptr;
    QAction* LastFile = nullptr;
    QAction* FirstPage = nullptr;
    QAction* LastPage = nullptr;
    QAction* FullScreen = nullptr;
    QAction* LeftButtonPans = nullptr;
    QAction* RememberRecent = nullptr;
    QMenu* RecentMenu = nullptr;  // in the File menu while RememberRecent is on
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusLine = nullptr;
    // What check finds in the file on screen (formats/Check.h), at the
    // status bar's right; empty for a file without problems.
    QLabel* StatusCheck = nullptr;
    TPaletteForm* PaletteForm = nullptr;
    QTimer* AnimationTimer = nullptr;

    // --- the gallery (MainFrmGallery.cpp), made when first opened: every
    // item (or, with pages, every page of the image) as thumbnails.
    void GalleryClick(bool pages);
    void GalleryOpenItem(int item);
    void GalleryBack();
    TGalleryView* Gallery = nullptr;
    QAction* ShowGallery = nullptr;
    QAction* ShowGalleryPages = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateControls();
    // The window's standard size limits, or none with the free window size.
    void ApplySizeLimits(bool free);
    void CreateOptions();
    bool galleryPages_ = false;  // the gallery shows the pages of the image
    void ApplyOptions();
    void SaveZoom();
    // Marks the shadow pixels of the STI picture on screen for the picture
    // control while Game Shadows is on; none otherwise.
    void ApplyShadows();
    // What the bitmap shows: an STI page (its index and where its top-left
    // corner lies in the bitmap), or anything else (-1).
    int shownPage_ = -1;
    QPoint shownPageAt_;
    bool shownSti_ = false;
    // The picture file on screen in a picture folder (its indices and
    // palette when it is a palette PNG; its bitmap is the picture's).
    TPictureFile shownPicture_;
    rc failedResult_ = rc::kOk;  // the result of the last failed open, rc::kOk after a success
    // The file of the item last shown ("LIB.slf" + entry for a library's),
    // and the one whose findings StatusCheck shows: checked when the status
    // bar is visible and the two differ.
    std::string checkLibrary_, checkName_;
    // The library being stepped through, its index read once for the checks.
    std::unique_ptr<TLibraryCheck> libraryCheck_;
    std::string checkedLibrary_, checkedName_;
    bool checked_ = false;
    void UpdateCheck();
    // Playback: the box that holds every page at its offsets.
    QRect animationBox_;
    // Playback of an animation whose per-page records mark its directions:
    // each direction's first page and number of pages, and the one playing
    // (-1: none; the pages play one after another).
    struct TDirection {
        int first = 0;
        int count = 0;
    };
    std::vector<TDirection> directions_;
    int direction_ = -1;
    // While playing by directions, a page step picks the direction.
    void PickDirection(TStepTo to);
    bool animationAtOffsets_ = true;
    bool zoomDirty_ = false;
    int menuHeight_ = 0;
    TKeyTable keys_;

    std::unique_ptr<TSoldierColours> soldierColours_;
    // Draws the picture on screen again after the colours changed.
    void ShowColours();
    bool shown_ = false;
    bool paletteShownOnce_ = false;
    bool ownsCursor_ = false;
};
