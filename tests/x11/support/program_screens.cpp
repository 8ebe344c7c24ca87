#include "x11/support/program_screens.h"

#include <algorithm>
#include <cstdlib>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

namespace tolva::test {

namespace {

constexpr int kShowMs = 15000;

// A `ps aux` and a `dpkg -l` as a machine prints them: fixed-width fields,
// right-aligned numbers, gaps of one to a dozen spaces.
const char* const kProcesses =
    "USER         PID %CPU %MEM    VSZ   RSS TTY      STAT START   TIME COMMAND\n"
    "root           1  0.0  0.1 167744 11800 ?        Ss   02:43   0:02 /sbin/init\n"
    "root           2  0.0  0.0      0     0 ?        S    02:43   0:00 [kthreadd]\n"
    "root           3  0.0  0.0      0     0 ?        I<   02:43   0:00 [rcu_gp]\n"
    "root          12  0.0  0.0      0     0 ?        S    02:43   0:01 [ksoftirqd/0]\n"
    "message+     611  0.0  0.0   9272  4912 ?        Ss   02:43   0:00 /usr/bin/dbus-daemon\n"
    "ann         1042  1.2  2.4 986544 98712 tty2     Sl+  02:45   1:17 /usr/bin/python3 app.py\n"
    "ann         1187  0.0  0.1  11216  5376 pts/0    Ss   02:46   0:00 -bash\n"
    "ann         2291  0.0  0.0  12036  3984 pts/0    R+   05:10   0:00 ps aux\n";

const char* const kPackages =
    "Desired=Unknown/Install/Remove/Purge/Hold\n"
    "| Status=Not/Inst/Conf-files/Unpacked/halF-conf/Half-inst/trig-aWait/Trig-pend\n"
    "|/ Err?=(none)/Reinst-required (Status,Err: uppercase=bad)\n"
    "||/ Name           Version        Architecture Description\n"
    "+++-==============-==============-============-=================================\n"
    "ii  adduser        3.134          all          add and remove users and groups\n"
    "ii  apt            2.6.1          amd64        commandline package manager\n"
    "ii  base-files     12.4+deb12u5   amd64        Debian base system miscellaneous files\n"
    "ii  bash           5.2.15-2+b2    amd64        GNU Bourne Again SHell\n"
    "ii  coreutils      9.1-1          amd64        GNU core utilities\n"
    "ii  curl           7.88.1-10      amd64        command line tool for transferring data\n"
    "ii  dpkg           1.21.22        amd64        Debian package management system\n"
    "ii  gzip           1.12-1         amd64        GNU compression utilities\n"
    "ii  libc6:amd64    2.36-9+deb12u4 amd64        GNU C Library: Shared libraries\n"
    "ii  tar            1.34+dfsg-1.2  amd64        GNU version of the tar archiver\n";

// A folder of files of many sizes and of symlinks, dated in the past so that
// `ls -l` shows years, not times.
const char* const kFolderScript =
    "set -e; mkdir -p \"$1\"; cd \"$1\"\n"
    "head -c 4096 /dev/zero > aclocal.m4; head -c 123456 /dev/zero > archive.tar\n"
    "head -c 930 /dev/zero > notes.txt; head -c 65536 /dev/zero > report.pdf\n"
    "head -c 17 /dev/zero > README; head -c 2201 /dev/zero > Makefile; mkdir build-tools docs\n"
    "ln -s ../etc/config.d config; ln -s notes.txt latest-notes; ln -s /usr/share/doc/bash bash-doc\n"
    "ln -s report.pdf final.pdf\n"
    "for f in *; do touch -h -d '2024-03-14 09:12' \"$f\"; done\n"
    "touch -h -d '2024-11-30 08:05' notes.txt latest-notes\n";

QProcessEnvironment cLocale() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return environment;
}

// What `program` with `arguments` printed, or nothing when it failed.
std::optional<QString> output(const QString& program, const QStringList& arguments, int ms = 10000) {
    QProcess p;
    p.setProcessEnvironment(cLocale());
    p.start(program, arguments);
    if (!p.waitForFinished(ms) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList printedLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
    return lines;
}

// The window titled `title`, in root coordinates, once it is viewable.
std::optional<QRect> windowTitled(const QString& title) {
    const QDeadlineTimer deadline(kShowMs);
    while (!deadline.hasExpired()) {
        const std::optional<QString> info =
            output(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title});
        if (info && info->contains(QStringLiteral("IsViewable"))) {
            const auto value = [&info](const char* key) {
                const qsizetype at = info->indexOf(QLatin1String(key));
                return at < 0
                           ? -1
                           : info->mid(at + qsizetype(qstrlen(key))).section(u'\n', 0, 0).trimmed().toInt();
            };
            const QRect r(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
                          value("Height:"));
            if (r.width() > 0 && r.height() > 0) return r;
        }
        QThread::msleep(100);
    }
    return std::nullopt;
}

// The runs of rows of `image` with ink (far from `paper`), and the ink's
// bounding box.
int inkedRowRuns(const QImage& image, int paper, QRect* inked) {
    int runs = 0;
    bool inRun = false;
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width(); ++x)
            if (std::abs(qGray(image.pixel(x, y)) - paper) > 100) {
                ink = true;
                box = box.united(QRect(x, y, 1, 1));
            }
        if (ink && !inRun) ++runs;
        inRun = ink;
    }
    if (inked) *inked = box;
    return runs;
}

}  // namespace

QImage rootPixels(const QRect& r) {
    QProcess import;
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                  QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()),
                  QStringLiteral("png:-")});
    if (!import.waitForFinished(10000)) {
        import.kill();
        import.waitForFinished(1000);
        return {};
    }
    QImage image;
    image.loadFromData(import.readAllStandardOutput(), "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

ProgramScreens::ProgramScreens() { makeFolder(); }

ProgramScreens::~ProgramScreens() { close(); }

QStringList ProgramScreens::names() {
    return {QStringLiteral("ls -l, DejaVu Sans Mono"),
            QStringLiteral("ls -l, fixed"),
            QStringLiteral("ps, DejaVu Sans Mono"),
            QStringLiteral("ps, fixed"),
            QStringLiteral("dpkg -l, DejaVu Sans Mono"),
            QStringLiteral("dpkg -l, fixed"),
            QStringLiteral("zenity list"),
            QStringLiteral("zenity question")};
}

QStringList ProgramScreens::wordLines(const QString& text) {
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        if (std::none_of(line.begin(), line.end(), [](QChar c) { return c.isLetterOrNumber(); })) continue;
        out << line.simplified();
    }
    return out;
}

void ProgramScreens::makeFolder() const {
    output(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromLatin1(kFolderScript),
                                  QStringLiteral("sh"), dir_.filePath(QStringLiteral("folder"))});
}

QString ProgramScreens::writeFile(const QString& name, const QString& text) const {
    const QString path = dir_.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
    return path;
}

void ProgramScreens::close() {
    if (program_.state() == QProcess::NotRunning) return;
    program_.kill();
    program_.waitForFinished(5000);
}

std::optional<ProgramScreen> ProgramScreens::show(const QString& name) {
    close();
    const bool fixed = name.endsWith(QStringLiteral(", fixed"));
    if (name.startsWith(QStringLiteral("ls -l")))
        return terminal(name, QStringLiteral("ls -l '%1'").arg(dir_.filePath(QStringLiteral("folder"))),
                        fixed);
    if (name.startsWith(QStringLiteral("ps")))
        return terminal(name,
                        QStringLiteral("cat '%1'")
                            .arg(writeFile(QStringLiteral("ps.txt"), QString::fromLatin1(kProcesses))),
                        fixed);
    if (name.startsWith(QStringLiteral("dpkg")))
        return terminal(name,
                        QStringLiteral("cat '%1'")
                            .arg(writeFile(QStringLiteral("dpkg.txt"), QString::fromLatin1(kPackages))),
                        fixed);
    if (name == QStringLiteral("zenity list")) {
        const QStringList rows = {"adduser 3.134 849",   "apt 2.6.1 4096",  "bash 5.2.15 7164",
                                  "coreutils 9.1 18062", "curl 7.88.1 500", "dpkg 1.21.22 6560",
                                  "gzip 1.12 245",       "tar 1.34 3152"};
        QStringList arguments = {"--list",           "--title=Packages", "--width=500",  "--height=420",
                                 "--column=Package", "--column=Version", "--column=Size"};
        for (const QString& row : rows) arguments += row.split(u' ');
        return dialog(name, arguments,
                      QStringList{"Select items from the list below.", "Package Version Size"} + rows +
                          QStringList{"Cancel OK"});
    }
    if (name == QStringLiteral("zenity question")) {
        const QString question =
            QStringLiteral("Do you want to remove the selected packages from this computer?");
        return dialog(name, {"--question", "--title=Remove", "--text=" + question}, {question, "No Yes"});
    }
    return std::nullopt;
}

std::optional<ProgramScreen> ProgramScreens::terminal(const QString& name, const QString& command,
                                                      bool fixedFont) {
    const std::optional<QString> printed = output(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    if (!printed) return std::nullopt;
    const QStringList truth = printedLines(*printed);
    const QString title = QStringLiteral("terminal-%1").arg(QString::number(qHash(name), 16));
    // Its cursor hidden, as in a pager; black on white.
    QStringList arguments = {"-title", title, "-geometry", "100x20+40+40", "-bg", "white", "-fg", "black"};
    if (!fixedFont) arguments += {"-fa", "DejaVu Sans Mono", "-fs", "11"};
    arguments += {"-e", "sh", "-c", "printf '\\033[?25l'; " + command + "; exec sleep 600"};
    program_.setProcessEnvironment(cLocale());
    program_.start(QStringLiteral("xterm"), arguments);
    if (!program_.waitForStarted(5000)) return std::nullopt;
    const std::optional<QRect> window = windowTitled(title);
    if (!window) return std::nullopt;
    // Once the terminal shows every line printed.
    const QDeadlineTimer deadline(kShowMs);
    QRect inked;
    for (;;) {
        const QImage pixels = rootPixels(*window);
        if (!pixels.isNull() && inkedRowRuns(pixels, 255, &inked) >= int(truth.size())) break;
        if (deadline.hasExpired()) return std::nullopt;
        QThread::msleep(100);
    }
    // As a user drags over it: a few pixels of ground around the text.
    const QRect text = inked.translated(window->topLeft()).adjusted(-4, -4, 4, 4).intersected(*window);
    return ProgramScreen{name, truth, text, rootPixels(text)};
}

std::optional<ProgramScreen> ProgramScreens::dialog(const QString& name, const QStringList& arguments,
                                                    QStringList truth) {
    program_.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    program_.start(QStringLiteral("zenity"), arguments);
    if (!program_.waitForStarted(5000)) return std::nullopt;
    const QString title = arguments.filter(QStringLiteral("--title=")).value(0).section(u'=', 1);
    const std::optional<QRect> window = windowTitled(title);
    if (!window) return std::nullopt;
    // Once it is drawn: two looks alike, with text in them.
    const QDeadlineTimer deadline(kShowMs);
    QImage before;
    for (;;) {
        const QImage pixels = rootPixels(*window);
        if (!pixels.isNull() && pixels == before &&
            inkedRowRuns(pixels, qGray(pixels.pixel(2, 2)), nullptr) >= 2)
            break;
        if (deadline.hasExpired()) return std::nullopt;
        before = pixels;
        QThread::msleep(100);
    }
    const QRect text = window->adjusted(1, 1, -1, -1);
    return ProgramScreen{name, std::move(truth), text, rootPixels(text)};
}

}  // namespace tolva::test
