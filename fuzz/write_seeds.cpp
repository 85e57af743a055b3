// Writes the seed bodies of fuzz/wirefuzz.h into a folder, as the first corpus of a run.
#include "fuzz/wirefuzz.h"

#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    int n = 0;
    for (const QByteArray &seed : sup::fuzz::wireSeeds()) {
        QFile f(QStringLiteral("%1/seed%2").arg(dir).arg(n++));
        if (!f.open(QIODevice::WriteOnly) || f.write(seed) != seed.size())
            return 1;
    }
    return 0;
}
