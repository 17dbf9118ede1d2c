#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

// The system clipboard's picture for the window, read without holding up its
// event loop where the platform allows it. On X11, what another program
// holds is asked for over a connection of our own (X11Clipboard) on a worker
// thread, each wait for the owner limited to answerLimitMs, while the pointer
// shows the program busy. Elsewhere, and for what this program put there
// itself, it is read through QClipboard at once. An owner that gave no answer
// is not asked again until the clipboard changes: every paste would wait as
// long. A child of its parent, on the GUI thread.
class ClipboardReader : public QObject
{
    Q_OBJECT

public:
    // The picture, or a null image and a status text for the user.
    using Done = std::function<void(const QImage& image, const QString& reason)>;

    // How long an owner may keep us waiting for its data and give nothing
    // before it counts as not answering.
    static constexpr int answerLimitMs = 1500;

    explicit ClipboardReader(QObject* parent);
    ~ClipboardReader() override;

    // Whether the clipboard offers a picture, from its types alone
    // (ClipboardImage::offersImage); also while its owner keeps its types to
    // itself, so that a paste says why nothing comes. offerChanged() tells a
    // change.
    bool offersImage() const { return offered; }
    // Reads the clipboard's picture and calls `done` with it, at once or
    // later on the GUI thread; never after this object is gone. While one
    // read is under way (isReading()), a second is refused: false, and `done`
    // is not called.
    bool read(Done done);
    bool isReading() const { return reading; }
    // Whether QClipboard's data can be looked at without waiting on another
    // program: off X11, and on X11 for what this program put there.
    bool isDataAtHand() const;

signals:
    void offerChanged();
    void readingChanged(bool reading);

private:
    void clipboardChanged();
    void readAtOnce(const Done& done);
    void setOffered(bool offers);
    void setReading(bool reading);

    bool offered = false;
    bool reading = false;
    bool unanswering = false;
    // Counts the clipboard's changes, so that the answer about an older
    // content is dropped.
    quint64 generation = 0;
};
