#pragma once

#include <QMenu>
#include <QStringList>

// File, Open Recent: one entry per file ("&1 photo.jpg", the whole path as
// its status tip), most recent first, then "Clear List". Disabled while the
// list is empty. Only shows the list; RecentFilesKeeper keeps it.
class RecentFilesMenu : public QMenu
{
    Q_OBJECT

public:
    explicit RecentFilesMenu(QWidget* parent = nullptr);

    void setFiles(const QStringList& paths);
    QStringList files() const { return shown; }

signals:
    void fileChosen(const QString& path);
    void clearChosen();

private:
    QStringList shown;
};
