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

// Tables people copy from a terminal, as the programs print them (fields
// padded with spaces, right-aligned sizes), each a file the terminal shows:
// a wide package listing under its header and rule, a disk table whose one
// long name narrows the gap after the first field in its row only, a user
// table as `column -t` aligns it, a password file of 25 lines and a disk
// table of sizes and device names with 0, O, 1 and l side by side.
const char* const kWidePackages =
    "Desired=Unknown/Install/Remove/Purge/Hold\n"
    "| Status=Not/Inst/Conf-files/Unpacked/halF-conf/Half-inst/trig-aWait/Trig-pend\n"
    "|/ Err?=(none)/Reinst-required (Status,Err: uppercase=bad)\n"
    "||/ Name                 Version              Architecture Description\n"
    "+++-====================-====================-============-============================================="
    "======\n"
    "ii  adduser              3.134                all          add and remove users and groups\n"
    "ii  apt                  2.6.1                amd64        commandline package manager\n"
    "ii  base-files           12.4+deb12u5         amd64        Debian base system miscellaneous files\n"
    "ii  bash                 5.2.15-2+b2          amd64        GNU Bourne Again SHell\n"
    "ii  bsdutils             1:2.38.1-5+b1        amd64        basic utilities from 4.4BSD-Lite\n"
    "ii  ca-certificates      20230311             all          Common CA certificates\n"
    "ii  coreutils            9.1-1                amd64        GNU core utilities\n"
    "ii  dash                 0.5.12-2             amd64        POSIX-compliant shell\n"
    "ii  debconf              1.5.82               all          Debian configuration management system\n"
    "ii  diffutils            1:3.8-4              amd64        File comparison utilities\n"
    "ii  e2fsprogs            1.47.0-2             amd64        ext2/ext3/ext4 file system utilities\n"
    "ii  findutils            4.9.0-4              amd64        utilities for finding files--find, xargs\n"
    "ii  gpgv                 2.2.40-1.1           amd64        GNU privacy guard - signature verification "
    "tool\n"
    "ii  grep                 3.8-5                amd64        GNU grep, egrep and fgrep\n"
    "ii  gzip                 1.12-1               amd64        GNU compression utilities\n"
    "ii  hostname             3.23+nmu1            amd64        utility to set/show the host name or domain "
    "name\n"
    "rc  libasound2:amd64     1.2.8-1+b1           amd64        Shared library for ALSA applications\n"
    "ii  libc6:amd64          2.36-9+deb12u4       amd64        GNU C Library: Shared libraries\n"
    "ii  login                1:4.13+dfsg1-1+b1    amd64        system login tools\n"
    "ii  tar                  1.34+dfsg-1.2        amd64        GNU version of the tar archiver\n";

const char* const kDisksOneLongName =
    "Filesystem                                          Size  Used Avail Use% Mounted on\n"
    "udev                                                7.8G     0  7.8G   0% /dev\n"
    "tmpfs                                               1.6G  2.1M  1.6G   1% /run\n"
    "/dev/nvme0n1p2                                      468G  312G  133G  71% /\n"
    "tmpfs                                               7.8G  126M  7.7G   2% /dev/shm\n"
    "tmpfs                                               5.0M  4.0K  5.0M   1% /run/lock\n"
    "//fileserver.example.internal/shared/projects/2024  1.8T  1.2T  611G  67% /mnt/projects\n"
    "/dev/nvme0n1p1                                      511M  6.1M  505M   2% /boot/efi\n"
    "/dev/sdb1                                           916G  402G  468G  47% /media/backup\n"
    "tmpfs                                               1.6G   84K  1.6G   1% /run/user/1000\n";

const char* const kUserTable =
    "USER      UID    GID    HOME                 SHELL\n"
    "root      0      0      /root                /bin/bash\n"
    "daemon    1      1      /usr/sbin            /usr/sbin/nologin\n"
    "www-data  33     33     /var/www             /usr/sbin/nologin\n"
    "backup    34     34     /var/backups         /usr/sbin/nologin\n"
    "nobody    65534  65534  /nonexistent         /usr/sbin/nologin\n"
    "postgres  112    120    /var/lib/postgresql  /bin/bash\n"
    "ann       1000   1000   /home/ann            /bin/zsh\n"
    "bruno     1001   1001   /home/bruno          /bin/bash\n"
    "chidi     1002   100    /home/chidi          /bin/fish\n";

const char* const kPasswords =
    "root:x:0:0:root:/root:/bin/bash\n"
    "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
    "bin:x:2:2:bin:/bin:/usr/sbin/nologin\n"
    "sys:x:3:3:sys:/dev:/usr/sbin/nologin\n"
    "sync:x:4:65534:sync:/bin:/bin/sync\n"
    "games:x:5:60:games:/usr/games:/usr/sbin/nologin\n"
    "man:x:6:12:man:/var/cache/man:/usr/sbin/nologin\n"
    "lp:x:7:7:lp:/var/spool/lpd:/usr/sbin/nologin\n"
    "mail:x:8:8:mail:/var/mail:/usr/sbin/nologin\n"
    "news:x:9:9:news:/var/spool/news:/usr/sbin/nologin\n"
    "uucp:x:10:10:uucp:/var/spool/uucp:/usr/sbin/nologin\n"
    "proxy:x:13:13:proxy:/bin:/usr/sbin/nologin\n"
    "www-data:x:33:33:www-data:/var/www:/usr/sbin/nologin\n"
    "backup:x:34:34:backup:/var/backups:/usr/sbin/nologin\n"
    "list:x:38:38:Mailing List Manager:/var/list:/usr/sbin/nologin\n"
    "irc:x:39:39:ircd:/run/ircd:/usr/sbin/nologin\n"
    "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n"
    "systemd-network:x:998:998:systemd Network Management:/:/usr/sbin/nologin\n"
    "messagebus:x:100:107::/nonexistent:/usr/sbin/nologin\n"
    "sshd:x:101:65534::/run/sshd:/usr/sbin/nologin\n"
    "postgres:x:112:120:PostgreSQL administrator:/var/lib/postgresql:/bin/bash\n"
    "ann:x:1000:1000:Ann Lee,,,:/home/ann:/bin/zsh\n"
    "bruno:x:1001:1001:Bruno Diaz,,,:/home/bruno:/bin/bash\n"
    "chidi:x:1002:100:Chidi Obi:/home/chidi:/bin/fish\n"
    "dana:x:1003:1003::/home/dana:/bin/sh\n";

const char* const kDiskSizes =
    "Filesystem            Type      Size  Used Avail Use% Mounted on\n"
    "udev                  devtmpfs  7.8G     0  7.8G   0% /dev\n"
    "tmpfs                 tmpfs     1.6G  1.9M  1.6G   1% /run\n"
    "/dev/nvme0n1p2        ext4      468G  121G  324G  28% /\n"
    "/dev/sdl1             xfs        12G     0   12G   0% /srv/cold\n"
    "/dev/loop10           squashfs   56M   56M     0 100% /snap/core18/2812\n"
    "/dev/mapper/vgOS-root ext4       30G  9.1G   19G  33% /opt\n"
    "/dev/nvme1n1p1        vfat      511M   61M  451M  12% /boot/efi\n"
    "tmpfs                 tmpfs     7.8G   10M  7.8G   1% /dev/shm\n";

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
            QStringLiteral("dpkg -l wide, DejaVu Sans Mono"),
            QStringLiteral("dpkg -l wide, fixed"),
            QStringLiteral("df -h long name, DejaVu Sans Mono"),
            QStringLiteral("df -h long name, fixed"),
            QStringLiteral("column -t, DejaVu Sans Mono"),
            QStringLiteral("column -t, fixed"),
            QStringLiteral("passwd, fixed"),
            QStringLiteral("passwd, DejaVu Sans Mono"),
            QStringLiteral("df sizes, DejaVu Sans Mono"),
            QStringLiteral("df sizes, fixed"),
            QStringLiteral("zenity list"),
            QStringLiteral("zenity question"),
            QStringLiteral("zenity warning")};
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
    // The tables a terminal shows from a file: the screen's name up to its
    // font, and the file.
    struct Shown {
        const char* screen;
        const char* file;
        const char* text;
    };
    static const Shown kFiles[] = {
        {"ps", "ps.txt", kProcesses},
        {"dpkg -l", "dpkg.txt", kPackages},
        {"dpkg -l wide", "dpkg-wide.txt", kWidePackages},
        {"df -h long name", "df-long.txt", kDisksOneLongName},
        {"column -t", "users.txt", kUserTable},
        {"passwd", "passwd.txt", kPasswords},
        {"df sizes", "df-sizes.txt", kDiskSizes},
    };
    const QString screen = name.section(QStringLiteral(", "), 0, 0);
    for (const Shown& shown : kFiles)
        if (screen == QLatin1String(shown.screen))
            return terminal(
                name,
                QStringLiteral("cat '%1'")
                    .arg(writeFile(QString::fromLatin1(shown.file), QString::fromLatin1(shown.text))),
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
    if (name == QStringLiteral("zenity warning")) {
        const QString warning = QStringLiteral("The disk /dev/sdb1 is 97% full: 12G of 468G left.");
        return dialog(name, {"--warning", "--title=Disk space", "--ok-label=Close", "--text=" + warning},
                      {warning, "Close"});
    }
    return std::nullopt;
}

std::optional<ProgramScreen> ProgramScreens::terminal(const QString& name, const QString& command,
                                                      bool fixedFont) {
    const std::optional<QString> printed = output(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    if (!printed) return std::nullopt;
    const QStringList truth = printedLines(*printed);
    const QString title = QStringLiteral("terminal-%1").arg(QString::number(qHash(name), 16));
    // Wide and tall enough for every line; its cursor hidden, as in a pager;
    // black on white.
    qsizetype columns = 100;
    for (const QString& line : truth) columns = std::max(columns, line.size() + 2);
    const QString geometry =
        QStringLiteral("%1x%2+40+40").arg(columns).arg(std::max<qsizetype>(20, truth.size() + 2));
    QStringList arguments = {"-title", title, "-geometry", geometry, "-bg", "white", "-fg", "black"};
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
