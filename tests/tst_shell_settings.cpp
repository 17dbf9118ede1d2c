/*
 * Checks that settings survive from one main window to the next and that unusable stored values do
 * no harm. The usual path is to drive the fixture's window with key presses or setters, close it
 * or write the settings file directly, then build a second MainWindow and compare what it read.
 * Most cases rest on order: the first window must have stored its values, or be gone, before the
 * settings are replaced or the second window is built. The default QSettings store is shared by
 * all the windows and is emptied around each test, so no case sees another's values.
 */
#include "brushtool.h"
#include "canvas.h"
#include "magicwandtool.h"
#include "colorpanel.h"
#include "mainwindow.h"
#include "recentfiles.h"
#include "recentfilesmenu.h"
#include "texttool.h"
#include "windowdriver.h"
#include "windowsettings.h"
#include "windowfixture.h"

#include <QDockWidget>
#include <QFile>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// Writes `bytes` as the whole settings file, as another program might.
bool write_settings_file(const QByteArray& bytes)
{
    // The path is asked of a default-constructed QSettings, so the bytes land in the same store
    // that the tests clear and the windows read.
    const QString path = QSettings().fileName();
    QFile file(path);
    // A short write counts as failure too, so a test never goes on with half of its settings in
    // place.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QImage small_picture()
{
    // The alpha byte is ff, so the premultiplied pixel value equals the plain colour and needs no
    // conversion.
    QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xff4080c0);
    return image;
}

// The bytes QWidget::saveGeometry() writes (its third layout) for a window
// on the primary screen whose frame and normal geometry are `geometry`.
QByteArray geometry_bytes(const QRect& geometry)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The stream version is part of the layout: restoreGeometry() reads with this same one, and
    // another could encode the rectangles differently.
    stream.setVersion(QDataStream::Qt_4_0);
    // The rectangle goes in three times, as frame, normal and current geometry, and the two zero
    // bytes mean neither maximized nor full screen. The real width of the primary screen is used
    // because restoreGeometry() can refuse bytes that were saved on a screen of a very different
    // width.
    stream << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << geometry << geometry << qint32(0) << quint8(0)
           << quint8(0) << qint32(QGuiApplication::primaryScreen()->geometry().width()) << geometry;
    return bytes;
}

} // namespace

// What the program remembers between runs: written when a window closes (the
// recent files and folders at once), read back by the next window.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTripInFreshWindow();
    void damagedFileIgnored_data();
    void damagedFileIgnored();
    void valuesAtTheEndsOfTheirRangeKept_data();
    void valuesAtTheEndsOfTheirRangeKept();
    void hugeGeometryFitsScreen_data();
    void hugeGeometryFitsScreen();
    void recentListRules();
    void recentMenuOrderAndCap();
    void missingRecentFileDropped();
    void clearListEmptiesMenu();
    void openDialogStartsInLastFolder();
    void layoutRememberedWithoutPictureKeepsCanvasInView_data();
    void layoutRememberedWithoutPictureKeepsCanvasInView();

private:
    RecentFilesMenu* recentMenu(MainWindow* window) const { return window->findChild<RecentFilesMenu*>(); }
    // Makes `count` pictures in the fixture's folder, "p0.png" ... in order.
    QStringList makePictures(int count) const;

    // Optional so that each test gets a new fixture, and so that a test can end the fixture's
    // window early with reset() before it writes settings of its own.
    std::optional<WindowFixture> fixture;
};

void TestSettings::init()
{
    // Clearing comes before the fixture is built, so its window starts from the defaults.
    QSettings().clear();
    fixture.emplace();
    QVERIFY(fixture->isReady());
}

void TestSettings::cleanup()
{
    // The window goes first: whatever it still stores on its way out is then removed by the clear
    // below.
    fixture.reset();
    QSettings().clear();
}

QStringList TestSettings::makePictures(int count) const
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths << fixture->filePath(QString("p%1.png").arg(i));
        if (!small_picture().save(paths.last()))
            return {};
    }
    return paths;
}

void TestSettings::roundTripInFreshWindow()
{
    MainWindow* window = fixture->window();
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    window->resize(640, 420);
    window->findChild<QDockWidget*>()->setFloating(true);
    window->setDrawColor(QColor(10, 20, 30));
    window->setSecondColor(QColor(40, 50, 60));
    // The two colours set above are expected to be the only entries, and the fresh window must
    // show them in the same order.
    const QList<QColor> recent = window->colorPanel()->recentColors();
    QCOMPARE(recent.size(), 2);
    // Brush: three sizes up from 15 (20, 25, 30), 70 %.
    windowdriver::press(window, Qt::Key_B);
    for (int i = 0; i < 3; ++i)
        windowdriver::press(window, Qt::Key_BracketRight);
    windowdriver::press(window, Qt::Key_7);
    // Text: 68 pt, 40 %, in another family.
    windowdriver::press(window, Qt::Key_T);
    // The default is 72 pt, so two presses down give the 68 pt expected below.
    windowdriver::press(window, Qt::Key_BracketLeft);
    windowdriver::press(window, Qt::Key_BracketLeft);
    windowdriver::press(window, Qt::Key_4);
    auto* text = static_cast<TextTool*>(window->toolNamed("text"));
    // The tool's own font is copied, changed and set back, so the 68 pt reached by key presses
    // stays in it.
    QFont font = text->font();
    font.setFamily("Monospace");
    font.setItalic(true);
    text->setFont(font);
    // Wand: 61.
    windowdriver::press(window, Qt::Key_W);
    // The default tolerance is 64, so three presses down give 61.
    for (int i = 0; i < 3; ++i)
        windowdriver::press(window, Qt::Key_BracketLeft);
    // Taken after the dock was made floating and before the close, so it describes the layout that
    // the window is about to store.
    const QByteArray state = window->saveState();
    // Marked unchanged so that closing has no unsaved picture to ask about; a modal question would
    // hold up the test.
    window->canvas()->setChanged(false);
    QVERIFY(window->close());

    // Built only after close() has stored the values, and never shown, so what is compared below
    // was already restored by the constructor.
    MainWindow fresh;
    QCOMPARE(fresh.size(), QSize(640, 420));
    QCOMPARE(fresh.saveState(), state);
    QVERIFY(fresh.findChild<QDockWidget*>()->isFloating());
    QCOMPARE(fresh.drawColor(), QColor(10, 20, 30));
    QCOMPARE(fresh.secondColor(), QColor(40, 50, 60));
    QCOMPARE(fresh.colorPanel()->recentColors(), recent);
    auto* brush = static_cast<BrushTool*>(fresh.toolNamed("brush"));
    QCOMPARE(brush->size(), 30);
    QCOMPARE(brush->opacity(), 70);
    auto* freshText = static_cast<TextTool*>(fresh.toolNamed("text"));
    QCOMPARE(freshText->font().pointSizeF(), 68.0);
    // QFont::family() gives the requested name, not the font found for it, so this holds on a
    // system without a Monospace family as well.
    QCOMPARE(freshText->font().family(), font.family());
    QVERIFY(freshText->font().italic());
    QCOMPARE(freshText->opacity(), 40);
    QCOMPARE(static_cast<MagicWandTool*>(fresh.toolNamed("wand"))->tolerance(), 61);
}

void TestSettings::damagedFileIgnored_data()
{
    QTest::addColumn<QByteArray>("contents");
    // The length is passed because the bytes contain zeros, where the plain constructor would
    // stop. Sixteen takes in the 15 bytes written here and the literal's closing zero.
    QTest::newRow("binary garbage") << QByteArray("\x01\x02\xff\xfe[\x00\x00]]=\n\xc3\x28==", 16);
    // The doubled backslashes put escapes as text into the file, so there are no zero bytes here
    // and no length is needed. The numbers among the words are out of range as well: -30 lies
    // below opacity 0, and 1e99 is far above the largest tolerance, 765.
    QTest::newRow("values of the wrong kind") << QByteArray(
        "[window]\ngeometry=not a geometry\nstate=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\xff)\n"
        "[drawing]\ncolor=purple-ish\nsecond=@Invalid()\n[brush]\nsize=huge\nopacity=@Invalid()\n"
        "[text]\nfont=,,,,\nopacity=-30\n[wand]\ntolerance=1e99\n[recent]\nfiles=@ByteArray(\\0\\x1)\n"
        "[quality]\njpeg=101\n");
    // Size 0 and tolerance -1 lie just one step outside their ranges, which begin at 1 and 0. The
    // second colour has five digits, a form QColor does not read.
    QTest::newRow("values out of range") << QByteArray(
        "[brush]\nsize=0\nopacity=1000\n[text]\nfont=Sans,-5,-1,5,400,0,0,0,0,0\n"
        "[wand]\ntolerance=-1\n[drawing]\ncolor=#zzzzzz\nsecond=#12345\n");
}

void TestSettings::damagedFileIgnored()
{
    QFETCH(QByteArray, contents);
    // Built while the settings are still empty, so its size is the default that the damaged file
    // must not alter.
    MainWindow defaults;
    // The fixture's window has to be gone before the file is written, or what it stores could
    // replace the damaged bytes.
    fixture.reset();
    QVERIFY(write_settings_file(contents));

    MainWindow window;
    QCOMPARE(window.size(), defaults.size());
    QCOMPARE(window.drawColor(), QColor(0, 128, 0));
    QCOMPARE(window.secondColor(), QColor(255, 255, 255));
    auto* brush = static_cast<BrushTool*>(window.toolNamed("brush"));
    QCOMPARE(brush->size(), 15);
    QCOMPARE(brush->opacity(), 100);
    auto* text = static_cast<TextTool*>(window.toolNamed("text"));
    QCOMPARE(text->font().pointSizeF(), 72.0);
    QCOMPARE(text->opacity(), 100);
    QCOMPARE(static_cast<MagicWandTool*>(window.toolNamed("wand"))->tolerance(), 64);
    QCOMPARE(window.recentFiles(), QStringList());
    // The window works and writes sound settings over the damaged ones.
    windowdriver::showActive(&window);
    windowdriver::press(&window, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(window.canvas());
    window.canvas()->setChanged(false);
    QVERIFY(window.close());
    MainWindow after;
    QCOMPARE(static_cast<BrushTool*>(after.toolNamed("brush"))->size(), 15);
}

void TestSettings::valuesAtTheEndsOfTheirRangeKept_data()
{
    QTest::addColumn<int>("brushSize");
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<int>("quality");
    QTest::newRow("largest") << 256 << 100 << 765 << 100;
    // Zero is also what a failed number conversion yields, so this row shows that a stored 0 is
    // told apart from an unreadable value. Only the brush size starts at 1.
    QTest::newRow("smallest") << 1 << 0 << 0 << 0;
}

// Each value at the very end of its range is a sound value: read back as it
// was written, not replaced by the default.
void TestSettings::valuesAtTheEndsOfTheirRangeKept()
{
    QFETCH(int, brushSize);
    QFETCH(int, opacity);
    QFETCH(int, tolerance);
    QFETCH(int, quality);
    fixture.reset();
    // QString::arg() fills every occurrence of a marker, so %2 sets the brush and the text opacity
    // together. The first row gives size=256, opacity=100 twice, tolerance=765 and jpeg=100.
    QVERIFY(write_settings_file(QString("[brush]\nsize=%1\nopacity=%2\n[text]\nopacity=%2\n"
                                        "[wand]\ntolerance=%3\n[quality]\njpeg=%4\n")
                                    .arg(brushSize).arg(opacity).arg(tolerance).arg(quality)
                                    .toUtf8()));
    MainWindow window;
    auto* brush = static_cast<BrushTool*>(window.toolNamed("brush"));
    QCOMPARE(brush->size(), brushSize);
    QCOMPARE(brush->opacity(), opacity);
    QCOMPARE(static_cast<TextTool*>(window.toolNamed("text"))->opacity(), opacity);
    QCOMPARE(static_cast<MagicWandTool*>(window.toolNamed("wand"))->tolerance(), tolerance);
    // The quality belongs to no tool, so it is read through WindowSettings; the format is named in
    // capitals although the key in the file is lower case.
    QCOMPARE(WindowSettings(&window).quality("JPEG"), quality);
}

void TestSettings::hugeGeometryFitsScreen_data()
{
    QTest::addColumn<QRect>("remembered");
    // Each side still fits an int, whose largest value is 2147483647, but adding two such sides
    // would overflow, so code that fits the window must not sum them carelessly.
    QTest::newRow("two billion pixels square") << QRect(0, 0, 2000000000, 2000000000);
    // Here the size is ordinary and only the position is out of reach; in the next row it is the
    // other way round.
    QTest::newRow("far off the screen") << QRect(-1500000000, 1500000000, 400, 300);
    QTest::newRow("larger than the screen") << QRect(100, 100, 5000, 4000);
}

// A remembered geometry that the screen cannot hold gives a window inside
// the screen's available area.
void TestSettings::hugeGeometryFitsScreen()
{
    QFETCH(QRect, remembered);
    fixture.reset();
    {
        // Checked first: the bytes are what a window restores.
        QWidget probe;
        // Without this check a mistake in the hand-built bytes would go unnoticed: the window
        // would ignore them, keep its default geometry, and pass the test by fitting the screen
        // anyway.
        QVERIFY(probe.restoreGeometry(geometry_bytes(QRect(20, 30, 300, 200))));
        QCOMPARE(probe.geometry(), QRect(20, 30, 300, 200));
    }
    QSettings().setValue("window/geometry", geometry_bytes(remembered));
    QSettings().sync();

    MainWindow window;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(available.contains(window.geometry()),
             qPrintable(QString("%1,%2 %3 x %4").arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())));
    // Lying inside the available area is not enough, since a window shrunk to nothing would do so
    // too.
    QVERIFY(window.width() > 0 && window.height() > 0);
}

void TestSettings::recentListRules()
{
    const QString folder = fixture->folderPath();
    // The empty entry is dropped and "/./a.png" merges with the first entry. The test creates none
    // of these files, so entries are matched by their cleaned paths and need not exist on disk.
    RecentFiles recent({folder + "/a.png", "", folder + "/./a.png", folder + "/b.png"});
    QCOMPARE(recent.paths(), QStringList({folder + "/a.png", folder + "/b.png"}));

    // Adding moves to the front; another spelling of the same file is the same entry.
    recent.add(folder + "/sub/../b.png");
    QCOMPARE(recent.paths(), QStringList({folder + "/b.png", folder + "/a.png"}));
    // The additions n0 to n11 push out b, a, n0 and n1, which leaves n11 down to n2: ten entries,
    // newest first.
    for (int i = 0; i < 12; ++i)
        recent.add(QString("%1/n%2.png").arg(folder).arg(i));
    QCOMPARE(recent.paths().size(), RecentFiles::capacity);
    QCOMPARE(recent.paths().first(), folder + "/n11.png");
    QCOMPARE(recent.paths().last(), folder + "/n2.png");
    recent.remove(folder + "/n5.png");
    QVERIFY(!recent.paths().contains(folder + "/n5.png"));
    QCOMPARE(recent.paths().size(), RecentFiles::capacity - 1);

    // A remembered list longer than the capacity is cut.
    QStringList many;
    for (int i = 0; i < 15; ++i)
        many << QString("%1/m%2.png").arg(folder).arg(i);
    // The cut is made at the end, where the oldest entries are: m0 to m9 stay, m10 to m14 go.
    QCOMPARE(RecentFiles(many).paths(), many.mid(0, RecentFiles::capacity));
}

void TestSettings::recentMenuOrderAndCap()
{
    MainWindow* window = fixture->window();
    // Two more than the list holds, so p0 and p1 must drop out.
    const QStringList pictures = makePictures(12);
    QCOMPARE(pictures.size(), 12);
    RecentFilesMenu* menu = recentMenu(window);
    QVERIFY(menu);
    QVERIFY(!menu->menuAction()->isEnabled());

    for (const QString& picture : pictures)
        QVERIFY(window->openFile(picture));
    // Opening the oldest remaining one again puts it first.
    QVERIFY(window->openFile(pictures.at(3)));
    // Opening p0 to p11 leaves p11 down to p2, and opening p3 again moves it without adding an
    // entry. The result is p3, p11 down to p4, then p2.
    QStringList expected;
    expected << pictures.at(3);
    for (int i = 11; i >= 2; --i)
        if (i != 3)
            expected << pictures.at(i);
    QCOMPARE(expected.size(), RecentFiles::capacity);
    QCOMPARE(window->recentFiles(), expected);
    QVERIFY(menu->menuAction()->isEnabled());
    QCOMPARE(menu->files(), expected);
    const QList<QAction*> entries = menu->actions();
    QCOMPARE(entries.size(), RecentFiles::capacity + 2); // the files, a separator, Clear List
    QCOMPARE(entries.at(0)->text(), QString("&1 p3.png"));
    QCOMPARE(entries.at(1)->text(), QString("&2 p11.png"));
    // Only a single digit can serve as a mnemonic key, so the tenth entry carries a plain number
    // with no ampersand.
    QCOMPARE(entries.at(9)->text(), QString("10 p2.png"));
    QCOMPARE(entries.at(0)->statusTip(), QDir::toNativeSeparators(pictures.at(3)));
    QVERIFY(entries.at(10)->isSeparator());
    QCOMPARE(entries.at(11)->text(), QString("Clear List"));

    // A saved file counts as well, and the list outlives the window.
    const QString saved = fixture->filePath("saved.png");
    // Arranged before the key press, because the dialog opens while that press is being handled.
    windowdriver::answerFileDialog(saved);
    windowdriver::press(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window->recentFiles().first(), saved);
    MainWindow fresh;
    QCOMPARE(fresh.recentFiles().first(), saved);
    // The saved file took the front place, so the last of the ten, p2, fell out and the first nine
    // moved down by one.
    QCOMPARE(fresh.recentFiles().mid(1), expected.mid(0, RecentFiles::capacity - 1));

    // Choosing an entry opens it.
    windowdriver::showActive(&fresh);
    // The fresh window's list starts with saved.png, p3, p11, so index 2 here is index 1 in
    // expected.
    recentMenu(&fresh)->actions().at(2)->trigger();
    QTRY_VERIFY(fresh.canvas());
    QCOMPARE(fresh.fileName(), expected.at(1));
    QCOMPARE(fresh.recentFiles().first(), expected.at(1));
}

void TestSettings::missingRecentFileDropped()
{
    MainWindow* window = fixture->window();
    const QStringList pictures = makePictures(3);
    for (const QString& picture : pictures)
        QVERIFY(window->openFile(picture));
    window->canvas()->setChanged(false);
    QVERIFY(QFile::remove(pictures.at(1)));

    windowdriver::Seen warning;
    windowdriver::answerMessageBox(QMessageBox::Ok, &warning);
    recentMenu(window)->actions().at(1)->trigger(); // p1.png, second most recent
    QTRY_VERIFY(warning.shown);
    QCOMPARE(warning.title, QString("Open Recent"));
    QVERIFY2(warning.text.contains(QDir::toNativeSeparators(pictures.at(1))), qPrintable(warning.text));
    QTRY_COMPARE(window->recentFiles(), QStringList({pictures.at(2), pictures.at(0)}));
    QCOMPARE(window->fileName(), pictures.at(2)); // the document stays
    QCOMPARE(recentMenu(window)->files(), window->recentFiles());
    // The window is still open, so the shortened list was stored when the entry was dropped and
    // not at closing.
    QCOMPARE(QSettings().value("recent/files").toStringList(), window->recentFiles());
}

void TestSettings::clearListEmptiesMenu()
{
    MainWindow* window = fixture->window();
    for (const QString& picture : makePictures(2))
        QVERIFY(window->openFile(picture));
    RecentFilesMenu* menu = recentMenu(window);
    menu->actions().last()->trigger();
    QTRY_VERIFY(window->recentFiles().isEmpty());
    QVERIFY(menu->files().isEmpty());
    QCOMPARE(menu->actions().size(), 2); // a separator and Clear List
    QVERIFY(!menu->menuAction()->isEnabled());
    // A temporary window reads the store while the first one is still open, which shows that
    // clearing is stored at once as well.
    QVERIFY(MainWindow().recentFiles().isEmpty());
}

void TestSettings::openDialogStartsInLastFolder()
{
    MainWindow* window = fixture->window();
    QVERIFY(QDir(fixture->folderPath()).mkdir("pictures"));
    const QString picture = fixture->filePath("pictures/first.png");
    QVERIFY(small_picture().save(picture));
    windowdriver::answerFileDialog(picture);
    windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(window->fileName(), picture);

    // The first window stays open, so the folder must have been stored when the picture was
    // opened.
    MainWindow fresh;
    QVERIFY(windowdriver::showActive(&fresh));
    QString folder;
    windowdriver::answerNext("QFileDialog", [&folder](QWidget* modal) {
        folder = static_cast<QFileDialog*>(modal)->directory().absolutePath();
        // Rejected so that the key press can return; by then the folder has been noted for the
        // comparison.
        static_cast<QDialog*>(modal)->reject();
    });
    windowdriver::press(&fresh, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(folder, QFileInfo(picture).absolutePath());
}

void TestSettings::layoutRememberedWithoutPictureKeepsCanvasInView_data()
{
    QTest::addColumn<QSize>("pictureSize");
    QTest::newRow("small") << QSize(20, 10);
    QTest::newRow("larger than the window") << QSize(2000, 1500);
}

// A window closed with no picture open remembers its layout; the next one
// opens a picture with its canvas in view beside the docks, which keep the
// width they had.
void TestSettings::layoutRememberedWithoutPictureKeepsCanvasInView()
{
    QFETCH(QSize, pictureSize);
    auto* first = fixture->window();
    auto* firstDock = first->findChild<QDockWidget*>("layers");
    QVERIFY(firstDock);
    // Measured before the close, as the width the next window has to bring back.
    const int dockWidth = firstDock->width();
    QVERIFY(first->close());

    MainWindow window;
    // Replaces the remembered size by a known one, so that the 200 pixels asked of the canvas
    // below do not depend on the default window size.
    window.resize(800, 500);
    QVERIFY(windowdriver::showActive(&window));
    QImage picture(pictureSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0xff4080c0);
    const QString path = fixture->filePath("picture.png");
    QVERIFY(picture.save(path));
    QVERIFY(window.openFile(path));
    // One pass of the event loop lets pending layout work finish before anything is measured.
    QTest::qWait(0);
    QWidget* central = window.centralWidget();
    QVERIFY(central->isVisible());
    // Visibility alone proves little: a central widget squeezed to a few pixels beside the docks
    // still counts as visible.
    QVERIFY2(central->width() >= 200, qPrintable(QString::number(central->width())));
    auto* dock = window.findChild<QDockWidget*>("layers");
    QCOMPARE(dock->width(), dockWidth);
    // Both rectangles are mapped into the window's coordinates, since each widget's own start at
    // its parent. Touching edges are allowed: an area 600 wide from x 0 ends at pixel 599 and does
    // not intersect a dock starting at 600.
    QVERIFY(!QRect(central->mapTo(&window, QPoint(0, 0)), central->size())
                 .intersects(QRect(dock->mapTo(&window, QPoint(0, 0)), dock->size())));
}

QTEST_MAIN(TestSettings)
#include "tst_shell_settings.moc"
