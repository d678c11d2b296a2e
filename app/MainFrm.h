// The main window: it wires the browse model (Browser.h: the list, the
// current item and page, the open image) to the picture view, the action
// table (MainActions.h), the status bar (StatusBar.h), the palette window,
// playback (Playback.h), recent files (RecentFiles.h), the export commands
// (ExportCommands.h) and the gallery, and shows what the model signals.
// Its own files by role: MainFrm.cpp the layout, start-up and shut-down;
// MainFrmShow.cpp what the model's changes show (caption, counter, the page
// drawn, the broken-picture mark); MainFrmStep.cpp the steps, the keys'
// dispatch and drops; MainFrmDialogs.cpp the dialogs; MainFrmOptions.cpp,
// MainFrmZoom.cpp, MainFrmAnimation.cpp, MainFrmStatus.cpp, MainFrmMemory.cpp,
// MainFrmGallery.cpp and MainFrmGame.cpp the Picture menu's additions. The
// picture view (PictureView.h) owns zoom and panning.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>

#include "app/Browser.h"
#include "app/MainActions.h"
#include "app/Picture.h"
#include "app/PictureView.h"
#include "formats/Results.h"

class QLabel;
class QMenuBar;
class QStackedWidget;
class QToolBar;
class TExportCommands;
class TGalleryView;
class TFullScreen;
class TGalleryFit;
class TPaletteForm;
class TPlayback;
class TRecentFiles;
class TSoldierColours;
class TSoldierColoursForm;
class TStatusBar;
class TStiPalette;

// The caption before anything is shown, and its first word afterwards.
inline constexpr char kProgramTitle[] = "Velmora";

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);  // lays out the window, then FormCreate
    ~TMainForm() override;                          // FormDestroy

    // --- the parts the window wires
    TBrowser& Browser() { return *browser_; }
    const TBrowser& Browser() const { return *browser_; }
    const TActionTable& Actions() const { return actions_; }
    TPictureView& View() const { return *view_; }
    TImage& Picture() const { return *image_; }
    TPaletteForm& PaletteWindow() const { return *paletteForm_; }
    // The gallery; null until it is first opened.
    TGalleryView* Gallery() const { return gallery_; }

    // --- start-up and the main window
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void OpenClick(QObject* sender);
    void ExitClick(QObject* sender);
    // Opens the path as the model does (Browser::Open) and shows its item;
    // the model's result.
    rc OpenPath(const std::string& path);
    // Reads the current item again and shows it; its result (rc::kNoItem
    // for none).
    rc ShowItem();
    // Draws the current page of the open image again (or its sheet); the
    // drawing's result.
    rc ShowPage();
    void UpdateCaption(const std::string& name, int width, int height);
    void ReportResult(rc code);
    // The Open dialog's initial folder and the Save dialog's proposed name.
    const QString& OpenDialogFolder() const { return openDialogDir_; }
    const QString& SaveDialogName() const { return saveDialogName_; }

    // --- browsing and navigation
    // The one step through the browse list or the image's pages, for keys,
    // buttons, menus and playback (Browser::Step). Ends playback, except
    // that a page step picks the direction while playing by directions.
    void Step(TStepUnit unit, TStepTo to);
    // Shows the item (kFile) or the page (kPage) at the index, as a step to
    // it does (the gallery opens its items through it): the item's or the
    // page's result as shown; rc::kNoItem for an index outside the list or
    // the pages, and for pages of a picture or the sheet.
    rc ShowAt(TStepUnit unit, int index);
    // Enter: maximises the window in its normal state, restores it otherwise.
    void MaximizeOrRestore();
    void DropFiles(const QStringList& paths);
    void SpeedButton1Click(QObject* sender);
    void TransparentOldClick(QObject* sender);
    void AllPagesinOneOldClick(QObject* sender);
    void SetWorkspColor(QObject* sender);

    // --- export and clipboard (ExportCommands.h)
    void SaveAsBtnClick(QObject* sender);
    void CopyBtnClick(QObject* sender);
    void PasteBtnClick(QObject* sender);

    // --- the dialogs (MainFrmDialogs.cpp)
    void InfoBtnClick(QObject* sender);
    void AboutClick(QObject* sender);
    void PropertiesClick(QObject* sender);
    // The settings of the dialog take effect: transparency, the workspace
    // colour, and an STI page drawn again.
    void ApplyDialogSettings();

    // Sets the background of the picture area (the workspace colour).
    void SetWorkspaceColor(std::uint32_t colour);
    std::uint32_t WorkspaceColor() const;

    // --- additions to the window as laid out: the Picture menu's switches
    // (MainFrmOptions.cpp), zoom and the free window size (MainFrmZoom.cpp),
    // playback (MainFrmAnimation.cpp), the status bar and the palette window
    // (MainFrmStatus.cpp). Their settings live in the settings store.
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
    // The next frame of playback.
    void AnimationFrame();
    // Ends playback; with showPage, the page it stopped at is shown as
    // ShowPage shows it.
    void StopAnimation(bool showPage = false);
    bool Playing() const;
    // Playback's time between frames, in milliseconds.
    int FrameInterval() const;
    void StatusBarClick(QObject* sender);
    void PaletteClick(QObject* sender);
    // Full screen, free of the window's size limits while it lasts.
    void FullScreenClick(QObject* sender);
    // A drag with the left button pans as the right button does.
    void LeftButtonPansClick(QObject* sender);
    // File > Recent Files (RecentFiles.h): on or off; a chosen one opened,
    // or dropped from the list when it is gone.
    void RememberRecentClick(QObject* sender);
    void OpenRecent(const std::string& path);
    // The window's place and size, with Free Window Size on.
    void RestoreGeometry();
    void SaveGeometry();
    // The window's keys, from the table of actions.
    const TKeyTable& Keys() const { return actions_.Keys(); }
    // The status bar's text: the pixel under the pointer, the page, the zoom,
    // or the result of a failed item.
    QString StatusText() const;
    void UpdateStatus();
    // The palette window's first place: beside the main window, not over it.
    void PlacePaletteBeside();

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
    // The dialog of Soldier Colours; null until first chosen.
    TSoldierColoursForm* SoldierColoursDialog() const { return soldierColoursForm_; }

    // --- the gallery (MainFrmGallery.cpp), made when first opened: every
    // item (or, with pages, every page of the image) as thumbnails.
    void GalleryClick(bool pages);
    void GalleryOpenItem(int item);
    void GalleryBack();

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
    void ApplyOptions();
    void SaveZoom();
    QAction* Action(const char* name) const;
    // What the model's signals show.
    void OnListChanged();
    void OnItemChanged(rc result);
    void OnPageChanged();
    // The current item could not be read: caption and counter follow it,
    // the picture area shows the broken-picture mark with its name and why.
    void ShowBrokenItem();
    // Playback's frame of the current page, at its place in the box.
    void ShowFrame();
    // What is shown changed: the palette window and the status bar follow.
    void NoteShown(rc result);
    // Marks the shadow pixels of the STI picture on screen for the picture
    // control while Game Shadows is on; none otherwise.
    void ApplyShadows();
    // Draws the picture on screen again after the colours changed.
    void ShowColours();

    // The parts.
    TBrowser* browser_ = nullptr;
    TActionTable actions_;
    TPlayback* playback_ = nullptr;
    std::unique_ptr<TStatusBar> status_;
    TRecentFiles* recent_ = nullptr;
    std::unique_ptr<TExportCommands> export_;
    std::unique_ptr<TSoldierColours> soldierColours_;

    // The controls (objectName = the designed names).
    QMenuBar* mainMenu_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* countShower_ = nullptr;
    QStackedWidget* notebook_ = nullptr;
    TPictureView* view_ = nullptr;
    TImage* image_ = nullptr;
    TPaletteForm* paletteForm_ = nullptr;
    TGalleryView* gallery_ = nullptr;
    TSoldierColoursForm* soldierColoursForm_ = nullptr;

    QString openDialogDir_;
    QString saveDialogName_;

    // What the bitmap shows: an STI page (its index and where its top-left
    // corner lies in the bitmap), or anything else (-1); whether it is the
    // model's STI image or picture file.
    int shownPage_ = -1;
    QPoint shownPageAt_;
    bool shownSti_ = false;
    bool shownPictureFile_ = false;
    rc failedResult_ = rc::kOk;  // the result of the last failed item, rc::kOk after a success
    rc pageResult_ = rc::kOk;    // the last page drawn
    rc itemShown_ = rc::kOk;     // the last item read and shown
    bool galleryPages_ = false;  // the gallery shows the pages of the image
    bool zoomDirty_ = false;
    int menuHeight_ = 0;
    bool shown_ = false;
    bool paletteShownOnce_ = false;
    bool ownsCursor_ = false;
    TFullScreen* fullScreen_ = nullptr;        // the place to go back to (FullScreen.h)
    std::unique_ptr<TGalleryFit> galleryFit_;  // the window grown for the gallery (GalleryFit.h)
    bool GalleryShown() const;
};
