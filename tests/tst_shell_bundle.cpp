#include <QFile>
#include <QImage>
#include <QtTest>

// The picture bundle must be registered in every binary that links the core
// library, without any call from the program.
class TestBuild : public QObject
{
    Q_OBJECT

private slots:
    void bundleIsRegisteredBeforeMain();
};

void TestBuild::bundleIsRegisteredBeforeMain()
{
    QVERIFY(QFile::exists(":/data/worm_8.png"));
    QCOMPARE(QImage(":/data/worm_8.png").size(), QSize(8, 8));
}

QTEST_MAIN(TestBuild)
#include "tst_shell_bundle.moc"
