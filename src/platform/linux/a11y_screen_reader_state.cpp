/*
 * Keeps a local copy of one boolean D-Bus property, so that its value is at hand without waiting
 * for the bus. The constructor subscribes to change signals and then asks for the current value;
 * later signals either carry the new value or cause another ask(). Both paths end by setting
 * running_ and raising updates_, which therefore counts values received, not changes of value.
 * Without a bus connection nothing is subscribed or asked.
 */
#include "platform/linux/a11y_screen_reader_state.h"

#include <functional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace tolva {

// Receives the launcher's PropertiesChanged signal (the bus delivers signals
// to slots only).
class A11yScreenReaderState::Listener final : public QObject {
    Q_OBJECT
public:
    // Q_OBJECT in a .cpp file needs the .moc include at the end of this file, which supplies the
    // class's meta-object code.
    explicit Listener(std::function<void(const QString&, const QVariantMap&, const QStringList&)> onChange)
        : onChange_(std::move(onChange)) {}

public slots:
    // The SLOT() strings in the constructor and destructor name this method and its parameter
    // types as text, so a change here must be made there too; the compiler does not check it.
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated) {
        onChange_(interface, changed, invalidated);
    }

private:
    std::function<void(const QString&, const QVariantMap&, const QStringList&)> onChange_;
};

namespace {

QDBusConnection connectionNamed(const QString& name) {
    // An empty name means the session bus. Any other name refers to a connection opened earlier
    // under that name; if there is none, the result is not connected.
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

}  // namespace

A11yScreenReaderState::A11yScreenReaderState() : A11yScreenReaderState(QString()) {}

A11yScreenReaderState::A11yScreenReaderState(const QString& connectionName)
    : connectionName_(connectionName),
      listener_(std::make_unique<Listener>(
          [this](const QString& interface, const QVariantMap& properties, const QStringList& invalidated) {
              changed(interface, properties, invalidated);
          })) {
    QDBusConnection bus = connectionNamed(connectionName_);
    if (!bus.isConnected()) return;
    bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                listener_.get(), SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    // Asked after subscribing, so a change that happens between the two steps still arrives as a
    // signal.
    ask();
}

A11yScreenReaderState::~A11yScreenReaderState() {
    // Must mirror the connect() arguments in the constructor, as the subscription is found by
    // them.
    QDBusConnection bus = connectionNamed(connectionName_);
    if (bus.isConnected())
        bus.disconnect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                       listener_.get(), SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void A11yScreenReaderState::ask() {
    QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QString::fromLatin1(kInterface) << QString::fromLatin1(kProperty);
    // Never waited for: the answer lands on the event loop whenever it comes.
    auto* watcher = new QDBusPendingCallWatcher(connectionNamed(connectionName_).asyncCall(get, 2000), this);
    // The watcher is a child of this object and the object is also the context, so no answer
    // reaches the lambda after destruction. The call gives up after 2000 ms, which arrives here as
    // an error.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // On an error the last known value stays and updates_ does not move.
        if (reply.isError()) return;
        // Get wraps the property in a D-Bus variant, hence the two steps to the boolean.
        running_ = reply.value().variant().toBool();
        ++updates_;
    });
}

void A11yScreenReaderState::changed(const QString& interface, const QVariantMap& properties,
                                    const QStringList& invalidated) {
    // The signal is shared by all interfaces of the object, so those of other interfaces are
    // dropped here.
    if (interface != QLatin1String(kInterface)) return;
    const QString property = QString::fromLatin1(kProperty);
    if (properties.contains(property)) {
        QVariant value = properties.value(property);
        // The value may still be wrapped in a D-Bus variant; it is unwrapped first so that
        // toBool() sees the boolean itself.
        if (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
        running_ = value.toBool();
        ++updates_;
    } else if (invalidated.contains(property)) {
        // An invalidated property comes by name only, without its value, so it has to be fetched.
        ask();
    }
}

}  // namespace tolva

#include "a11y_screen_reader_state.moc"
