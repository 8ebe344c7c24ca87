// The notepad's file, whatever another editor left in it: readable text
// saves back as the same text; a file that cannot be read is never
// destroyed: the next save keeps its bytes in a file beside it.

#include <QUrl>

#include "core/notes_file_store.h"
#include "support/fuzz_support.h"

using namespace tolva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    const QString folder = fuzz::freshFolder();
    const QString path = folder + QStringLiteral("/notes.txt");
    FUZZ_CHECK(fuzz::writeFile(path, bytes), "the input is on disk");

    const NotesFileStore store(QUrl::fromLocalFile(path));
    const NotesFileContent content = store.read();
    FUZZ_CHECK(content.state != NotesFileState::Absent, "a file that is there is found");

    if (content.state == NotesFileState::Readable) {
        FUZZ_CHECK(store.load() == content.text, "loading gives what reading gives");
        FUZZ_CHECK(!store.save(content.text).has_value(), "the text saves");
        const NotesFileContent again = store.read();
        FUZZ_CHECK(again.state == NotesFileState::Readable && again.text == content.text,
                   "saved text reads back as the same text");
        return 0;
    }

    FUZZ_CHECK(content.text.isEmpty(), "an unreadable file gives no text");
    const QString edited = QStringLiteral("typed after the file could not be read");
    FUZZ_CHECK(!store.save(edited).has_value(), "a new note saves over an unreadable file");
    const QStringList kept = fuzz::filesStartingWith(folder, QStringLiteral("notes.txt.unreadable-"));
    FUZZ_CHECK(kept.size() == 1, "the unreadable file is kept beside the note");
    FUZZ_CHECK(fuzz::readFile(kept.first()) == bytes, "the kept file holds the unreadable bytes");
    FUZZ_CHECK(store.read().text == edited, "the new note is in the note's file");
    return 0;
}
