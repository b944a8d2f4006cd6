/*
 * Runs the window of one channel: a working copy of a data file shown through value views, a byte
 * strip and search pages, with saving, reopening, resizing and string writing. The delegating
 * constructor builds the menus, tool bar, pages, views and search pages in that order; the two
 * public constructors then open or recover the copy and show the window only when that worked.
 * Reads here go through the read-ahead block, which fills itself from the copy through readCopy_.
 * Writes go straight to the copy, or while a script runs are kept in memory until the single-shot
 * view timer fires. A close by the user is routed through the main window's CloseChannel with
 * closing_ set, a close begun by code through CloseWindow is accepted once the bounds are written,
 * and while a search scan runs, writes, resizes and saves are refused and a close waits for the
 * scan to end.
 */
#include "Hexeditfrm.h"

#include "Globalinfo.h"
#include "Icons.h"
#include "Toolicons.h"
#include "Standardkeys.h"
#include "Mainfrm.h"
#include "Mainsettings.h"
#include "Mytcursor.h"
#include "Search.h"
#include "Searchpages.h"
#include "Windowplacement.h"

#include "platform/Dialogs.h"
#include "platform/Helpviewer.h"
#include "platform/ProgramFolder.h"
#include "platform/QtPath.h"
#include "platform/QtText.h"
#include "platform/Text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The hint serves as both tool tip and status tip; the action is parented to the window, so Qt
// deletes it with the window.
QAction* MakeAction(QWidget* window, const QString& text, const QString& hint, const QIcon& icon) {
    auto* action = new QAction(icon, text, window);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    return action;
}

// True while at least one script is executing; it decides both whether writes are kept in memory
// and whether the views are shown from the timer instead of at once.
bool ViewsFollowAScript() { return GlobalInfo().ExecutingScripts > 0; }

// Joins the names with ", ", so {"a", "b"} gives "a, b"; an empty list gives an empty string.
std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

// The window is shown only when the working copy was made; otherwise it stays hidden and Opened()
// reports false to whoever made it.
TFrmHexEdit::TFrmHexEdit(QWidget* owner, std::int32_t channel, const std::string& fileName, TFileIO& io)
    : TFrmHexEdit(owner, channel, io) {
    opened_ = copy_.Open(fileName);
    if (opened_) ShowOpenedCopy();
}

// Rebuilds the working copy from one left behind, always through the standard file I/O.
TFrmHexEdit::TFrmHexEdit(QWidget* owner, std::int32_t channel, const TLeftWorkingCopy& left)
    : TFrmHexEdit(owner, channel, TFileIO::Standard()) {
    opened_ = copy_.Recover(left);
    if (opened_) ShowOpenedCopy();
}

// The shared construction, in an order that matters: the tool bar reuses actions made in
// BuildMenus, the views attach to the pages from BuildPages, the search pages need the views'
// navigation layout, PlaceViews needs the views and the string buttons, FitToViews measures the
// scroll area PlaceViews made, and SetLocked touches all of them, so every new window starts
// locked.
TFrmHexEdit::TFrmHexEdit(QWidget* owner, std::int32_t channel, TFileIO& io)
    : QMainWindow(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                             Qt::WindowCloseButtonHint),
      copy_(GlobalInfo().AppDir.empty() ? platform::AppDir() : GlobalInfo().AppDir, io),
      readCopy_([this](std::int32_t at, std::uint8_t* into, std::size_t wanted) {
          // The callback the read-ahead block uses to fill itself from the working copy.
          return copy_.Read(at, into, wanted);
      }),
      channel_(channel) {
    setProperty("Tag", TagHexEditWindow);
    setProperty("helpContext", HexEditHelpContext);
    platform::BindF1Help(*this, ProgramHelpFile());
    BuildMenus();
    BuildToolBar();
    BuildPages();
    Views = new TValueViews(*this, Conversions, this);
    Views->AttachPages(PagMain, tabDecimal, tabBin, tabHex, tabDump);
    Views->ReportRefusal = [this](const std::string& reason) {
        // An empty reason clears the status line, so a refusal that no longer holds stops being
        // shown.
        if (reason.empty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(platform::ToQString(reason));
    };
    SearchPages = new TSearchPages(*this, tabSearch, tabResults, Views->NavigationLayout());
    SearchPages->Session().LoadDefaults(GlobalSearchDefaults());
    // Search stepping follows the same rule as the views: while a script runs its steps are shown
    // from the event loop.
    SearchPages->StepsFollow = &ViewsFollowAScript;
    viewTimer_ = new QTimer(this);
    // Single-shot, so calls made while it waits are served by one timeout instead of queuing one
    // show each.
    viewTimer_->setSingleShot(true);
    connect(viewTimer_, &QTimer::timeout, this, &TFrmHexEdit::ShowPendingView);
    SearchPages->OnHitEntered = [this] { Views->EditValueAtPosition(PatternWidth(SearchInfo.SearchType)); };
    // The status line is there from the start, so its first message moves nothing.
    statusBar()->setSizeGripEnabled(true);
    PlaceViews();
    FitToViews();
    SetLocked(true);
}

// Resets the views and the search stepping, puts the position on the first byte, restores the
// window's saved place (mode 0), selects the Decimal page, which was added first, and only then
// shows the window.
void TFrmHexEdit::ShowOpenedCopy() {
    ClearViews();
    position_ = 0;
    SaveRestorePosition(0);
    PagMain->setCurrentIndex(0);
    RefreshView();
    show();
}

// The window opens with the room its views ask for (at least 800 pixels
// wide), as far as the screen has it, and resizes freely: the pages, the
// hit lists and the dump use the room they get, and where the window is
// smaller than its views they scroll, so every control stays reachable at
// any screen size and scale.
void TFrmHexEdit::FitToViews() {
    const QWidget* views = ViewsArea->widget();
    // The height of the menu bar, tool bar and status line, which the views' size hint does not
    // include.
    const int chrome = menuBar()->sizeHint().height() + ToolBar1->sizeHint().height() + statusBar()->sizeHint().height();
    const QSize wanted = views->sizeHint().expandedTo(views->minimumSizeHint()).expandedTo(QSize(800, 0)) +
                         QSize(0, chrome);
    // The margin leaves room for the window frame. For example, views wanting 700x500 with 80
    // pixels of chrome give 800x580 (the width raised to 800); on an available screen of 1280x720
    // the room is 1264x672, so the window opens at 800x580. Without a screen the window gets
    // exactly what it wants.
    const QSize room = screen() ? screen()->availableGeometry().size() - QSize(16, 48) : wanted;
    // The minimum of 240x160 is cut to the room as well, so a tiny screen never gets a minimum
    // larger than itself.
    setMinimumSize(QSize(240, 160).boundedTo(room));
    resize(wanted.boundedTo(room));
}

// The views go first: a modified box that loses the focus while the window
// is taken apart must not reach a host half destroyed.
TFrmHexEdit::~TFrmHexEdit() {
    delete Views;
    delete SearchPages;
}

void TFrmHexEdit::BuildMenus() {
    btnReopen = MakeAction(this, "Reopen", "Reopen the currently opened file (lose changes)",
                           ToolIcon(TToolIcon::Reopen));
    btnSave = MakeAction(this, "&Save", "Save the changes to the file.", ToolIcon(TToolIcon::Save));
    btnSaveAs = MakeAction(this, "Save &As", "Save File As", ToolIcon(TToolIcon::SaveAs));
    mnuClose = new QAction("&Close", this);
    // Each shortcut is set through SetStandardShortcuts from the platform's standard sequence,
    // with a key combination given for some actions.
    SetStandardShortcuts(*btnReopen, QKeySequence::Refresh, Qt::Key_F5);
    SetStandardShortcuts(*btnSave, QKeySequence::Save);
    SetStandardShortcuts(*btnSaveAs, QKeySequence::SaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    SetStandardShortcuts(*mnuClose, QKeySequence::Close, Qt::CTRL | Qt::Key_W);
    mnuTogglelock = new QAction("Toggle lock", this);
    mnuTogglelock->setShortcut(Qt::CTRL | Qt::Key_L);
    btnDeleteBytes = MakeAction(this, "Delete Bytes", "Delete bytes from the current position",
                                ToolIcon(TToolIcon::DeleteBytes));
    btnInsertBytes = MakeAction(this, "&Insert Bytes", "Insert bytes at the current position",
                                ToolIcon(TToolIcon::InsertBytes));
    btnSizeFile = MakeAction(this, "Set File Size", "Resize the file (grow or shrink)",
                             ToolIcon(TToolIcon::FileSize));

    MnuFile = menuBar()->addMenu("&File");
    MnuFile->addActions({btnReopen, btnSave, btnSaveAs, mnuClose});
    MnuOptions = menuBar()->addMenu("&Options");
    MnuOptions->addActions({mnuTogglelock, btnDeleteBytes, btnInsertBytes, btnSizeFile});
    // The byte-order switch stays hidden, so windows show and write little-endian values.
    MnuOptions->addSeparator()->setVisible(false);
    // Checked means little-endian; optEndianClick passes this state to the views.
    optEndian = MnuOptions->addAction("Little Endian Byte Order");
    optEndian->setObjectName("optEndian");
    optEndian->setCheckable(true);
    optEndian->setChecked(true);
    optEndian->setVisible(false);

    // Find opens the search page at its value.
    auto* find = new QAction("Find", this);
    SetStandardShortcuts(*find, QKeySequence::Find);
    addAction(find);
    connect(find, &QAction::triggered, this, [this] {
        PagMain->setCurrentWidget(tabSearch);
        SearchPages->edtSearchValue->setFocus(Qt::ShortcutFocusReason);
        SearchPages->edtSearchValue->selectAll();
    });

    connect(btnReopen, &QAction::triggered, this, &TFrmHexEdit::btnReopenClick);
    connect(btnSave, &QAction::triggered, this, &TFrmHexEdit::btnSaveClick);
    connect(btnSaveAs, &QAction::triggered, this, &TFrmHexEdit::btnSaveAsClick);
    connect(mnuClose, &QAction::triggered, this, &TFrmHexEdit::mnuCloseClick);
    connect(mnuTogglelock, &QAction::triggered, this, &TFrmHexEdit::mnuTogglelockClick);
    connect(btnDeleteBytes, &QAction::triggered, this, &TFrmHexEdit::btnDeleteBytesClick);
    connect(btnInsertBytes, &QAction::triggered, this, &TFrmHexEdit::btnInsertBytesClick);
    connect(btnSizeFile, &QAction::triggered, this, &TFrmHexEdit::btnSizeFileClick);
    connect(optEndian, &QAction::triggered, this, &TFrmHexEdit::optEndianClick);
}

void TFrmHexEdit::BuildToolBar() {
    ToolBar1 = addToolBar("Tools");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    ToolBar1->addActions({btnReopen, btnSave, btnSaveAs});
    ToolBar1->addSeparator();
    // Unchecked means locked, matching the locked icon set here and the SetLocked(true) at the end
    // of construction.
    btnLock = new QToolButton(ToolBar1);
    btnLock->setCheckable(true);
    btnLock->setToolTip("Lock / Unlock Editor Controls");
    btnLock->setIcon(LockIcon(true));
    ToolBar1->addWidget(btnLock);
    ToolBar1->addSeparator();
    ToolBar1->addActions({btnDeleteBytes, btnInsertBytes, btnSizeFile});
    // An expanding spacer pushes the modified indicator to the right end of the tool bar.
    auto* spacer = new QWidget(ToolBar1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(spacer);
    imgModified = new QLabel(ToolBar1);
    imgModified->setToolTip("Modified Indicator");
    imgModified->setContentsMargins(4, 0, 8, 0);
    ToolBar1->addWidget(imgModified);
    // The button has toggled itself when the handler runs, as the handler expects.
    connect(btnLock, &QToolButton::clicked, this, &TFrmHexEdit::btnLockClick);
}

void TFrmHexEdit::BuildPages() {
    PagMain = new QTabWidget(this);
    PagMain->setObjectName("PagMain");
    // Pages are added in order, so their indices run Decimal 0, Binary 1, Hex 2, Hex Dump 3,
    // Search 4, Search Results 5.
    const auto page = [this](const char* name, const char* caption) {
        auto* tab = new QWidget(PagMain);
        tab->setObjectName(name);
        PagMain->addTab(tab, caption);
        return tab;
    };
    tabDecimal = page("tabDecimal", "Decimal");
    tabBin = page("tabBin", "Binary");
    tabHex = page("tabHex", "Hex");
    tabDump = page("tabDump", "Hex Dump");
    tabSearch = page("tabSearch", "Search");
    tabResults = page("tabResults", "Search Results");

    // Parented to the window for now; PlaceViews moves them into the layout of the text display.
    btnSetString = new QPushButton("Set String", this);
    btnSetWideString = new QPushButton("Set Wide String", this);
    connect(btnSetString, &QPushButton::clicked, this, &TFrmHexEdit::btnSetStringClick);
    connect(btnSetWideString, &QPushButton::clicked, this, &TFrmHexEdit::btnSetWideStringClick);
}

// The text line with the two string buttons on top, the byte strip beside
// the pages, the navigation (with the hit stepper) below.
void TFrmHexEdit::PlaceViews() {
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);

    Views->TextDisplayLayout()->addWidget(btnSetString);
    Views->TextDisplayLayout()->addWidget(btnSetWideString);
    layout->addWidget(Views->TextDisplay());

    auto* pages = new QHBoxLayout;
    pages->addWidget(Views->ByteStrip());
    pages->addWidget(PagMain, 1);
    layout->addLayout(pages, 1);

    layout->addWidget(Views->NavigationGroup());
    // With widgetResizable the client fills the area when there is room and scrolls when there is
    // not.
    ViewsArea = new QScrollArea(this);
    ViewsArea->setObjectName("ViewsArea");
    ViewsArea->setFrameShape(QFrame::NoFrame);
    ViewsArea->setWidgetResizable(true);
    ViewsArea->setWidget(client);
    setCentralWidget(ViewsArea);
}

void TFrmHexEdit::ClearViews() {
    Views->ClearViews();
    SearchPages->Session().RestartStepping();
}

// Keeps the position inside the file: for a 100-byte file, 250 becomes 99 and -1 becomes 0; an
// empty file gives 0, since the upper bound never drops below zero.
std::int32_t TFrmHexEdit::ClampedPosition(std::int32_t position) const {
    return std::clamp(position, 0, std::max(FileSize() - 1, 0));
}

// The views take the new data at once; only painting it on screen is deferred while a script runs.
void TFrmHexEdit::RefreshView() {
    position_ = ClampedPosition(position_);
    Views->Update();
    if (ViewsFollowAScript())
        ShowViewLater();
    else
        ShowView();
}

// Clears the pending flag and stops the timer first, so a timer already running does not show the
// same state again; the clock is restarted for ShowViewLater's spacing.
void TFrmHexEdit::ShowView() {
    viewPending_ = false;
    viewTimer_->stop();
    viewShown_.start();
    setWindowTitle(platform::PathToQString(ChannelCaption(channel_, DataPath(), FileSize())));
    ShowModified();
    Views->UpdateDisplay(false);
}

// A script moves and writes far faster than a screen shows or a user reads:
// the views are filled from the event loop, once for all the calls made
// meanwhile, and at most once a ViewInterval (ten times a second, as often
// as a changing number can be read), since a refresh of all the boxes costs
// a paint of the whole window.
void TFrmHexEdit::ShowViewLater() {
    // A show already pending covers this call too.
    if (std::exchange(viewPending_, true)) return;
    // A window never shown counts as a full interval old, so its first deferred show waits zero.
    // With a ViewInterval of 100 ms, a show 30 ms ago gives a 70 ms wait; one 250 ms ago clamps to
    // 0.
    const qint64 since = viewShown_.isValid() ? viewShown_.elapsed() : ViewInterval;
    viewTimer_->start(static_cast<int>(std::clamp<qint64>(ViewInterval - since, 0, ViewInterval)));
}

// Kept writes are flushed before the views are shown, so what is shown is what the file holds, and
// writes the file could not take have already been dropped from the views.
void TFrmHexEdit::ShowPendingView() {
    FlushWrites();
    if (viewPending_) ShowView();
    SearchPages->ShowPendingStep();
}

void TFrmHexEdit::ShowModified() { imgModified->setPixmap(ModifiedImage(Modified())); }

// Mode 0 reads the channel's saved place and puts the window there, marking a place read from the
// shared section as shared; any other mode writes the current bounds.
void TFrmHexEdit::SaveRestorePosition(int mode) {
    platform::TRegIniFile registry(GlobalInfo().RegKey);
    const TFormBounds current = BoundsOf(*this);
    if (mode == 0) {
        const std::optional<THexEditPlace> place = ReadHexEditPlace(registry, channel_, current);
        PlaceWindow(*this, TWindowKind::Channel, place ? std::optional(place->Bounds) : std::nullopt,
                    place && place->Shared);
    } else {
        WriteHexEditBounds(registry, channel_, current);
    }
}

// While a scan runs, the scan is asked to stop and the window closes once it has; false now, since
// the window is still open.
bool TFrmHexEdit::CloseWorkingCopy(bool ask) {
    if (Scanning()) {
        StopScanAndCloseAfter();
        return false;
    }
    if (copy_.IsOpen()) {
        // A cancelled question or a failed save keeps the copy and the window open.
        if (ask && !OfferChangesForSaving("Save Changes to " + platform::PathAsText(DataPath()) + "? \r\n",
                                          "Save Changes?"))
            return false;
        copy_.Close();
        // The read-ahead block is dropped so it cannot show bytes of the closed copy.
        readAhead_.Forget();
    }
    // Reached even when no copy was open, so a window whose copy never opened still closes.
    CloseWindow();
    return true;
}

bool TFrmHexEdit::OfferChangesForSaving(const std::string& question, const std::string& caption) {
    // Leaving the focused box first writes a value typed but not yet committed, so it counts as a
    // change below.
    Views->LeaveFocusedBox();
    if (!Modified()) return true;
    switch (platform::MessageBox(question, caption, platform::MsgButtons::YesNoCancel, platform::MsgIcon::Question)) {
    case platform::MsgAnswer::Yes:
        // Yes saves to the data file and the answer depends on that save; Cancel or closing the
        // box keeps the window open.
        return SaveFileForUser("");
    case platform::MsgAnswer::No:
        return true;
    default:
        return false;
    }
}

void TFrmHexEdit::CloseWindow() {
    // closing_ tells closeEvent that code began this close, so it accepts without routing back
    // through the main window; it also ends a nested call at once.
    if (closing_) return;
    closing_ = true;
    close();
    closing_ = false;
}

void TFrmHexEdit::ShowChannel() { show(); }

// Hidden at once but deleted from the event loop, so calls still on the stack into this window
// finish first.
void TFrmHexEdit::Release() {
    hide();
    deleteLater();
}

void TFrmHexEdit::closeEvent(QCloseEvent* event) {
    // During a scan a close is refused now and repeated once the scan has ended.
    if (Scanning()) {
        StopScanAndCloseAfter();
        event->ignore();
        return;
    }
    // A close begun by code: the copy is already closed, only the bounds remain to be written.
    if (closing_) {
        SaveRestorePosition(1);
        event->accept();
        return;
    }
    // Closed by the user: the main window closes the channel, asking about
    // unsaved changes even while a script runs.
    closing_ = true;
    // With closing_ set, CloseWindow returns at once when reached from within this call, so this
    // outer event alone decides whether the window closes.
    const bool closed = FrmMain ? FrmMain->CloseChannel(channel_, true) : CloseWorkingCopy(true);
    closing_ = false;
    if (closed) {
        SaveRestorePosition(1);
        event->accept();
    } else {
        event->ignore();
    }
}

// Every read is followed by the check for lost writes, so the block never keeps showing kept bytes
// that the file does not hold.
std::size_t TFrmHexEdit::ReadBytes(std::int32_t position, std::uint8_t* buffer, std::size_t count) {
    const std::size_t read = readAhead_.Read(position, buffer, count, readCopy_);
    ForgetLostWrites();
    return read;
}

// While a script runs, the working copy keeps the writes in memory and the
// read-ahead block shows them; they reach the file when the views follow
// (ShowPendingView), or before anything else uses the file.
std::size_t TFrmHexEdit::WriteBytes(std::int32_t position, const std::uint8_t* bytes, std::size_t count) {
    // Refused during a scan: 0 bytes written.
    if (Scanning()) return 0;
    const bool script = ViewsFollowAScript();
    const std::size_t written = script ? copy_.WriteKept(position, bytes, count) : copy_.Write(position, bytes, count);
    // The read-ahead block takes the bytes that were written, so reads right after see them
    // without going back to the copy.
    readAhead_.Wrote(position, bytes, count, written);
    ForgetLostWrites();
    if (script)
        ShowViewLater();
    else
        ShowModified();
    return written;
}

void TFrmHexEdit::FlushWrites() {
    copy_.FlushWrites();
    // The views are updated again only when writes were lost, since only then do they show bytes
    // the file no longer has.
    if (ForgetLostWrites()) Views->Update();
}

// Kept writes that did not reach the file are gone from it: the block
// that still shows them is read anew.
bool TFrmHexEdit::ForgetLostWrites() {
    // TakeLostWrites reports once per loss, so the block is read anew just once.
    if (!copy_.TakeLostWrites()) return false;
    readAhead_.Forget();
    return true;
}

// Writes the raw bytes of the current value back at the current position.
void TFrmHexEdit::WriteCurrentBytes() { WriteBytes(position_, Conversions.Raw.data(), Conversions.Raw.size()); }

std::int32_t TFrmHexEdit::SetPosition(std::int32_t position) {
    position_ = position;
    RefreshView();
    // Always 1; the position itself is clamped in RefreshView, so 500 in a 100-byte file ends at
    // 99.
    return 1;
}

void TFrmHexEdit::SetLocked(bool locked) {
    locked_ = locked;
    // Locking disables the structural edits and the string buttons, leaving save, reopen and close
    // usable.
    for (QAction* action : {btnDeleteBytes, btnInsertBytes, btnSizeFile}) action->setEnabled(!locked);
    btnSetString->setEnabled(!locked);
    btnSetWideString->setEnabled(!locked);
    Views->SetLocked(locked);
}

// Reads from the conversions of the current position, not from the file: 1 unsigned byte, 2 signed
// 16-bit, 3 signed 32-bit, 5 float, 6 double, 7 unsigned 16-bit, 8 unsigned 32-bit; any other code
// gives 0. A word of 0xFFFF gives -1 for code 2 and 65535 for code 7. The result is also kept in
// LastValue.
double TFrmHexEdit::ReadValue(std::int8_t typeCode) {
    switch (typeCode) {
    case 1: LastValue = Conversions.Raw[0]; break;
    case 2: LastValue = static_cast<std::int16_t>(Conversions.Words[0]); break;
    case 3: LastValue = static_cast<std::int32_t>(Conversions.DWords[0]); break;
    case 5: LastValue = Conversions.GetFloatElement(0); break;
    case 6: LastValue = Conversions.DoubleValue; break;
    case 7: LastValue = Conversions.Words[0]; break;
    case 8: LastValue = Conversions.DWords[0]; break;
    default: LastValue = 0; break;
    }
    return LastValue;
}

void TFrmHexEdit::ClearResultGrid() {
    SearchPages->Session().SetCurrentResults({}, "0 results");
}

bool TFrmHexEdit::Scanning() const { return SearchPages->Session().Scanning(); }

// Runs the pending events once, then returns.
void TFrmHexEdit::PumpMessagesOnce() { QCoreApplication::processEvents(); }

// The search pages disable their own controls and keep Cancel enabled; the
// window disables everything else that would reach the working copy.
void TFrmHexEdit::SearchRunning(bool running) {
    // The search and results pages are left out of the list, so the scan's own controls and Cancel
    // stay reachable.
    for (QWidget* widget : {static_cast<QWidget*>(menuBar()), static_cast<QWidget*>(ToolBar1), Views->ByteStrip(),
                            Views->TextDisplay(), tabDecimal, tabBin, tabHex, tabDump})
        widget->setEnabled(!running);
    if (!running && afterScan_) {
        // From the event loop, once the scan and whoever started it have returned.
        QMetaObject::invokeMethod(this, std::exchange(afterScan_, {}), Qt::QueuedConnection);
    }
}

void TFrmHexEdit::StopScanThen(std::function<void()> after) {
    // Sets the flag the scan watches; the action waits until SearchRunning(false) reports the end.
    // A second call replaces the waiting action.
    SearchInfo.Stop = true;
    afterScan_ = std::move(after);
}

void TFrmHexEdit::StopScanAndCloseAfter() {
    // When this close arrives the scan has ended, so closeEvent goes its ordinary way.
    StopScanThen([this] { close(); });
}

void TFrmHexEdit::ShowResultsPage() { PagMain->setCurrentWidget(tabResults); }

bool TFrmHexEdit::DeleteBytes(std::int32_t count) {
    if (Scanning()) return false;
    MyTCursor hourglass;
    // Deletes at the current position; the block is forgotten whatever the result, and the views
    // are refreshed only on success.
    const bool done = copy_.DeleteBytes(position_, count);
    readAhead_.Forget();
    if (done) RefreshView();
    return done;
}

bool TFrmHexEdit::InsertBytes(std::int32_t count) {
    if (Scanning()) return false;
    MyTCursor hourglass;
    const bool done = copy_.InsertBytes(position_, count);
    readAhead_.Forget();
    if (done) RefreshView();
    return done;
}

// Returns the size the file has afterwards, whether or not the resize succeeded, so a caller can
// compare it with the size it asked for.
std::int32_t TFrmHexEdit::SetFileSize(std::int32_t size) {
    ResizeFile(size);
    return FileSize();
}

bool TFrmHexEdit::ResizeFile(std::int32_t size) {
    if (Scanning()) return false;
    MyTCursor hourglass;
    const bool done = copy_.SetFileSize(size);
    readAhead_.Forget();
    if (done) RefreshView();
    return done;
}

// Through the read-ahead like every other read, cut at the working copy's
// block size and at the end of the file.
std::string TFrmHexEdit::ReadString(std::int32_t count) {
    // For a 100-byte file at position 90, a count of 50 gives 10 bytes left, so 10 are read; a
    // negative count reads nothing.
    const std::int64_t left = std::max<std::int64_t>(0, std::int64_t{FileSize()} - position_);
    const std::int64_t wanted = std::min<std::int64_t>(std::clamp(count, 0, TWorkingCopy::BlockSize), left);
    std::string text(static_cast<std::size_t>(wanted), '\0');
    text.resize(ReadBytes(position_, reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    // Cut at the first NUL; find gives npos when there is none, and the min then keeps the whole
    // string.
    text.resize(std::min(text.size(), text.find('\0')));
    LastString = std::move(text);
    return LastString;
}

// Without questions: refused during a scan or when the file changed on disk since it was opened or
// last saved. An empty name stands for the data file, as SaveFileForUser's target shows.
bool TFrmHexEdit::SaveFile(const std::string& name) {
    if (Scanning() || copy_.ChangedOnDisk(name)) return false;
    return SaveOverDisk(name);
}

bool TFrmHexEdit::SaveFileForUser(const std::string& name) {
    if (Scanning()) return false;
    Views->LeaveFocusedBox();
    const std::string target = name.empty() ? DataPath() : name;
    // A file changed on disk is overwritten only after the user answers Yes.
    if (copy_.ChangedOnDisk(name) &&
        platform::MessageBox(platform::PathAsText(target) +
                                 "\r\nhas been changed on the disk since it was opened or last saved.\r\n\r\n"
                                 "Overwrite it with the bytes of this window?",
                             "File Changed on Disk", platform::MsgButtons::YesNo,
                             platform::MsgIcon::Warning) != platform::MsgAnswer::Yes)
        return false;
    if (SaveOverDisk(name)) return true;
    ReportSaveFailure(target);
    return false;
}

bool TFrmHexEdit::SaveOverDisk(const std::string& name) {
    const bool saved = copy_.Save(name);
    // Forgotten and refreshed whatever the outcome, since a save may have changed what the copy
    // reads from.
    readAhead_.Forget();
    RefreshView();
    // A save can succeed while the new file could not keep some of the old one's names reported by
    // NotKept; those are listed in the status line.
    if (saved && !copy_.NotKept().empty())
        statusBar()->showMessage(platform::ToQString("Saved; the new file could not keep the old one's " +
                                                     Listed(copy_.NotKept())));
    return saved;
}

std::string TFrmHexEdit::WriteString(const std::string& text) {
    // Returns the text once written, or an empty string when no copy is open or a scan runs.
    if (!copy_.IsOpen() || Scanning()) return "";
    WriteBytes(position_, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    RefreshView();
    return text;
}

// Writes each UTF-16 unit low byte first, so "A" (0x0041) becomes the bytes 41 00; a surrogate
// pair stays two units, four bytes.
std::u16string TFrmHexEdit::WriteWideString(const std::u16string& text) {
    if (!copy_.IsOpen() || Scanning()) return u"";
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    WriteBytes(position_, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    RefreshView();
    return text;
}

void TFrmHexEdit::btnLockClick() {
    // The button has already toggled; unchecked means locked.
    const bool locked = !btnLock->isChecked();
    btnLock->setIcon(LockIcon(locked));
    SetLocked(locked);
}

void TFrmHexEdit::mnuTogglelockClick() {
    // setChecked emits no clicked signal, so the handler is called directly after the toggle.
    btnLock->setChecked(!btnLock->isChecked());
    btnLockClick();
}

void TFrmHexEdit::btnSaveClick() { SaveFileForUser(""); }

void TFrmHexEdit::btnSaveAsClick() {
    platform::FileDialogRequest request;
    // The dialog starts in the data file's folder with its name filled in; a cancelled dialog
    // saves nothing.
    request.initialDir = platform::ExtractFilePath(DataPath());
    request.fileName = DataPath();
    request.overwritePrompt = true;
    const auto name = platform::CurrentDialogs().SaveFileName(request);
    if (name) SaveFileForUser(*name);
}

void TFrmHexEdit::mnuCloseClick() { close(); }

void TFrmHexEdit::btnReopenClick() {
    if (Scanning()) return;
    // A cancelled question or a failed save leaves the copy as it was.
    if (!OfferChangesForSaving("Save Changes to " + platform::PathAsText(DataPath()) + " before reopening it? \r\n",
                               "Reopen File"))
        return;
    position_ = -1;
    // Unchecking and calling the handler locks the editor, so the reopened file starts locked like
    // a new window.
    btnLock->setChecked(false);
    btnLockClick();
    // When the reopen fails opened_ is false, so FormActivate below closes the window.
    opened_ = copy_.Reopen();
    readAhead_.Forget();
    if (opened_) {
        position_ = 0;
        ClearViews();
        RefreshView();
        show();
    }
    // A window whose data file is gone closes here and frees its channel.
    FormActivate();
}

// A window whose copy is not open closes instead of taking the focus.
void TFrmHexEdit::FormActivate() {
    if (!opened_) {
        close();
        return;
    }
    // Moving on from a box counts as leaving it, so a value typed before is written.
    Views->edtChar[0]->setFocus(Qt::OtherFocusReason);
}

// After the toolkit has given the focus back to the box that held it. A
// click into the window that activated it chose the box the keys go to: the
// press arrives before or after the queued call, so it is watched for in
// between and then the focus stays where the click put it.
void TFrmHexEdit::changeEvent(QEvent* event) {
    // The filter is installed on the whole application so a press on any widget of this window is
    // seen, wherever it lands.
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        activationFocusPending_ = true;
        qApp->installEventFilter(this);
        QMetaObject::invokeMethod(this, &TFrmHexEdit::FocusAfterActivation, Qt::QueuedConnection);
    }
}

bool TFrmHexEdit::eventFilter(QObject* watched, QEvent* event) {
    // A press on a widget of this window means the click chose the focus, so the queued call must
    // not move it.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        activationFocusPending_ = false;
    return QMainWindow::eventFilter(watched, event);
}

void TFrmHexEdit::FocusAfterActivation() {
    // The filter is needed only between activation and this call.
    qApp->removeEventFilter(this);
    // FormActivate runs when no click came, or when the copy is not open so that the window
    // closes.
    if (std::exchange(activationFocusPending_, false) || !opened_) FormActivate();
}

void TFrmHexEdit::optEndianClick() { Views->SetByteOrder(optEndian->isChecked()); }

void TFrmHexEdit::btnInsertBytesClick() {
    const auto text = platform::InputQuery("Insert bytes at current position",
                                           "Enter the number of bytes to insert into the file.", "0");
    // A cancelled query counts as 0; only a positive count is acted on.
    const std::int32_t count = text ? ReadLeadingInteger(*text) : 0;
    if (count > 0 && !InsertBytes(count)) ReportRebuildFailure();
}

void TFrmHexEdit::btnDeleteBytesClick() {
    const auto text = platform::InputQuery("Delete bytes from current position",
                                           "Enter the number of bytes to remove from the file.", "0");
    const std::int32_t count = text ? ReadLeadingInteger(*text) : 0;
    if (count > 0 && !DeleteBytes(count)) ReportRebuildFailure();
}

void TFrmHexEdit::btnSizeFileClick() {
    const auto text = platform::InputQuery("Set file size in bytes", "Enter the new size of the file in bytes",
                                           std::to_string(FileSize()));
    if (!text) return;
    const std::int32_t size = ReadLeadingInteger(*text);
    // Sizes below 2 are refused before the working copy is touched.
    if (size < 2) {
        platform::MessageBox("New File Size must be between 2 (minimum) and\r\nthe amount of free space on the disk.",
                             "Invalid Entry", platform::MsgButtons::OK, platform::MsgIcon::Warning);
        return;
    }
    if (!ResizeFile(size)) ReportRebuildFailure();
}

// The string goes to the file in the 8-bit code page. A character the code
// page lacks would be written as "?": the string is refused and the status
// line says why.
void TFrmHexEdit::btnSetStringClick() {
    const std::u16string typed =
        platform::InputBoxWide("Enter ASCIIZ string", "Enter the string to be written to the current file index");
    if (typed.empty()) return;
    const std::string text = platform::Utf16ToCp1252(typed);
    const std::u16string kept = platform::Cp1252ToUtf16(text);
    // The string is converted to the code page and back; the first unit that differs is the first
    // character lost.
    const auto lost = std::mismatch(typed.begin(), typed.end(), kept.begin(), kept.end()).first;
    if (lost != typed.end()) {
        const QString character = QString::fromStdU16String(
            std::u16string(lost, lost + (QChar::isHighSurrogate(*lost) && lost + 1 != typed.end() ? 2 : 1)));
        statusBar()->showMessage(
            QStringLiteral("Not written: \"%1\" is not in Windows-1252, the code page of strings.").arg(character));
        return;
    }
    WriteString(text);
}

void TFrmHexEdit::btnSetWideStringClick() {
    // The text goes to the file as typed, every character in UTF-16.
    const std::u16string text =
        platform::InputBoxWide("Enter wide string", "Enter the string to be written to the current file index");
    // An empty input writes nothing.
    if (!text.empty()) WriteWideString(text);
}

void TFrmHexEdit::ReportRebuildFailure() {
    // Shown when an insert, delete or resize returned false.
    platform::MessageBox("The file could not be rebuilt (no room on the disk?)\r\nThe file is unchanged.",
                         "Cannot continue", platform::MsgButtons::OK, platform::MsgIcon::Error);
}

void TFrmHexEdit::ReportSaveFailure(const std::string& name) {
    // The copy still holds the changes, so the user can try another name or place.
    platform::MessageBox("Failed to save " + platform::PathAsText(name) + "\r\nThe changes are kept in the window.",
                         "Save failed", platform::MsgButtons::OK, platform::MsgIcon::Error);
}
