// What a second launch sends to the running instance. Received bytes: a
// message that decodes carries only absolute, clean file paths and encodes
// back to the same message. Sent arguments: whatever the command line
// holds (its bytes, UTF-8 text or not), the message made of it has
// absolute, clean paths and the running instance accepts it as it was sent.

#include <QDir>
#include <QtEndian>

#include "app/single_instance.h"
#include "core/local_path.h"
#include "support/fuzz_support.h"

using namespace tolva;

namespace {

void checkPaths(const InstanceMessage& message) {
    for (const QString& file : message.files) {
        FUZZ_CHECK(!LocalPath::toBytes(file).contains('\0'), "a launched file's path holds no NUL");
        // QDir counts ":…" (its resources) as absolute; a file's path starts at the root.
        FUZZ_CHECK(file.startsWith(QLatin1Char('/')), "a launched file's path is absolute");
        FUZZ_CHECK(QDir::cleanPath(file) == file, "a launched file's path is clean");
    }
}

void checkWire(const InstanceMessage& message) {
    const QByteArray wire = message.encode();
    FUZZ_CHECK(wire.size() >= 4, "a message has its length");
    FUZZ_CHECK(qFromBigEndian<quint32>(wire.constData()) == quint32(wire.size() - 4),
               "the length is the body's");
    const auto received = InstanceMessage::decode(wire.mid(4));
    FUZZ_CHECK(received.has_value(), "a sent message is accepted");
    FUZZ_CHECK(*received == message, "a sent message arrives as it was sent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    if (const auto message = InstanceMessage::decode(input)) {
        checkPaths(*message);
        checkWire(*message);
    }

    // The same bytes as a command line: arguments split at NUL, as the
    // kernel hands them over, read as the program reads them (losslessly).
    QStringList arguments;
    for (const QByteArray& argument : input.split('\0')) {
        arguments << LocalPath::fromBytes(argument);
        FUZZ_CHECK(LocalPath::toBytes(arguments.back()) == argument, "an argument keeps its bytes");
    }
    const InstanceMessage sent =
        InstanceMessage::fromArguments(arguments, QStringLiteral("/home/user/Pictures"));
    checkPaths(sent);
    checkWire(sent);
    return 0;
}
