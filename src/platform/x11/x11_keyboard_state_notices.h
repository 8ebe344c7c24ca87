#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include <QAbstractNativeEventFilter>
#include <QObject>

struct xcb_connection_t;

namespace tolva {

// What the toolkit's own connection hears of the keyboard's state. Qt asks
// the keyboard extension for every change of it, so that the text of a key
// typed into one of our windows is right; that wakes two of our threads for
// every Shift or Control pressed in any other program, and the X server
// pays for those wake-ups in the middle of delivering the other program's
// keys. While none of our windows has the keyboard, the connection is told
// only of the lock keys and the keyboard group; the moment one of ours takes
// it (the focus, or a grab of our own), it is told of every change again and
// Qt's keyboard state is brought up to date first, so that a Shift held down
// or let go meanwhile types as it should.
class X11KeyboardStateNotices final : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Uses the application's own connection; does nothing when the
    // application does not run on an X server with the keyboard extension.
    explicit X11KeyboardStateNotices(QObject* parent = nullptr);
    ~X11KeyboardStateNotices() override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void keyboardTaken(std::uint32_t window);
    void keyboardLeft(std::uint32_t window);
    void settle();
    void reportEveryChange(bool every);
    void select(bool every);
    // Hands Qt the keyboard's state of now, as the extension's own notice
    // sent to `window` (one of ours, so the notice reaches our connection):
    // asks for it, and sends it once the answer is in (takeState()).
    void bringToolkitUpToDate(std::uint32_t window);
    void takeState();

    xcb_connection_t* connection_ = nullptr;
    std::uint8_t xkbFirstEvent_ = 0;
    bool everyChange_ = true;
    bool settleQueued_ = false;
    // The reading of the state asked for and not yet answered, the window
    // its copy goes to, the copies sent to ourselves and not yet arrived,
    // the low bits of the last reading's sequence number, and whether the
    // server reported a change after that reading (its copy is then
    // dropped).
    std::optional<unsigned int> stateAsked_;
    std::uint32_t stateFor_ = 0;
    int pendingUpdates_ = 0;
    std::uint16_t stateReadAt_ = 0;
    bool updateOutdated_ = false;
    // Our windows that have the keyboard, focused or grabbing.
    std::set<std::uint32_t> holders_;
};

}  // namespace tolva
