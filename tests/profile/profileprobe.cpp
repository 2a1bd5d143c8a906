// Writes a table of settings files into a folder and prints what the settings reader answers
// for each query, one line each: case, query, and the answer in hexadecimal. The Linux build
// answers with our own reader, the Windows build with Windows' profile function; the two outputs
// are compared line by line (scripts/windows test).
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "winapi/ProfileFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A case leaves out missing unless it has no file, since the field defaults to false; its queries
// all run against the one file written from text.
struct Case
{
    const char *name;
    QByteArray text; // empty with missing: no file at all
    QList<QByteArray> queries; // "section|key|default|buffer"; key "*" lists the key names
    bool missing = false;
};

// Gives text as a UTF-16LE file: the mark FF FE, then each 16-bit unit with its low byte first,
// whatever the byte order of the machine. The euro sign U+20AC becomes AC 20.
QByteArray utf16(const QString &text)
{
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

QList<Case> cases()
{
    // The names key0 to key699 take 4090 bytes, or 4790 with a terminator each, so the list fits a
    // buffer of 8192 and is cut by one of 20.
    QByteArray manyKeys = "[Filters]\r\n";
    for (int i = 0; i < 700; ++i)
        manyKeys += "key" + QByteArray::number(i) + "=x\r\n";
    // Texts that hold a NUL are built with an explicit length, because QByteArray made from a
    // plain literal ends at the first NUL and would drop the rest. The 1100 bytes of the cut value
    // exceed even the largest buffer asked for it, 1024.
    return {
        {"plain", "[Settings]\r\nSound=1\r\n[Filters]\r\nText=Text files|*.txt\r\nAll=All|*.*\r\n",
         {"Settings|Sound||1024", "Filters|*|||8192", "Filters|Text|*.*|1024", "Filters|All|*.*|1024",
          "Filters|None|*.*|1024", "Other|*|||8192"}},
        {"letter case", "[settings]\nSOUND = 0x1F \n[FILTERS]\nb=2\nA=1\n",
         {"Settings|Sound||1024", "Settings|sound||1024", "filters|*|||8192", "Filters|a|d|1024"}},
        {"blanks, tabs and 0x1A", "[ Filters ]\n\t a \t=\t v w \t\x1a\n \x1a b = 2 \n",
         {"Filters|*|||8192", "Filters|a|d|1024", "Filters|b|d|1024"}},
        {"quotes", "[S]\na=\" q \"\nb=' r '\nc=\"open\nd='x\"\ne=\"\"\nf=\"a\"b\"\n",
         {"S|a|d|1024", "S|b|d|1024", "S|c|d|1024", "S|d|d|1024", "S|e|d|1024", "S|f|d|1024"}},
        {"comments", "[S]\n;k=v\nk2=v;c\n# note\n#k=v\nrem note\n",
         {"S|*|||8192", "S|k2|d|1024", "S|#k|d|1024", "S|;k|d|1024", "S|rem note|d|1024"}},
        {"line without =", "[S]\nnoequals\nk=v\n", {"S|*|||8192", "S|k|d|1024", "S|noequals|d|1024"}},
        {"line named like the key, without =", "[A]\nk\nk=v\n", {"A|k|dflt|1024", "A|*|||8192"}},
        {"NUL in a name", QByteArray("[A]\nk \0x=v\nm=1\n", 15), {"A|k|dflt|1024", "A|m|d|1024"}},
        {"header without ]", "[S]\na=1\n[T\nb=2\n", {"S|*|||8192", "S|b|d|1024", "T|b|d|1024"}},
        {"text after ]", "[S] trailing\na=1\n[U]x]y\nb=2\n",
         {"S|a|d|1024", "U]x|b|d|1024", "U|b|d|1024", "U]x]y|b|d|1024"}},
        {"repeated sections and keys", "[S]\na=1\na=2\n[s]\na=3\nb=4\n",
         {"S|*|||8192", "S|a|d|1024", "S|b|d|1024"}},
        {"keys before any section", "a=0\n[S]\na=1\n", {"S|a|d|1024", "|a|d|1024"}},
        {"lone CR ends lines", "[S]\ra=1\rb=2\r", {"S|*|||8192", "S|a|d|1024", "S|b|d|1024"}},
        {"CR LF and LF mixed", "[S]\r\na=1\nb=2\r\n", {"S|*|||8192", "S|b|d|1024"}},
        {"NUL in a value", QByteArray("[S]\nb=v\0w\nc=3\n", 15), {"S|b|d|1024", "S|c|d|1024"}},
        {"empty value and empty name", "[S]\na=\n=x\nb=2\n",
         {"S|*|||8192", "S|a|d|1024", "S|b|d|1024"}},
        {"trimming", "[S]\n  a  =  1  \n", {"S|a|d|1024", "S|*|||8192"}},
        {"value cut by the buffer", "[S]\na=" + QByteArray(1100, 'v') + "\n",
         {"S|a|d|1024", "S|a|d|10", "S|a|d|2", "S|a|d|1"}},
        {"key list cut by the buffer", manyKeys, {"Filters|*|||8192", "Filters|*|||20"}},
        {"default keeps its blanks", "[S]\n", {"S|a| d |1024", "S|a|*.*|1024", "S|a||1024"}},
        {"UTF-8 mark", "\xEF\xBB\xBF[S]\na=1\n", {"S|a|d|1024"}},
        {"UTF-16LE ASCII", utf16(QStringLiteral("[S]\r\na=one\r\nb = \"two\" \r\n")),
         {"S|*|||8192", "S|a|d|1024", "S|b|d|1024"}},
        {"UTF-16LE outside ASCII",
         utf16(QStringLiteral("[Filters]\r\nk=Fichiers \u00E9t\u00E9|*.\u20AC\r\n\u00E9=1\r\n")),
         {"Filters|k|d|1024", "Filters|*|||8192"}},
        {"empty file", "", {"S|*|||8192", "S|a|d|1024"}},
        {"missing file", "", {"S|*|||8192", "S|a|d|1024"}, true},
    };
}

QByteArray answer(const ProfileFile &file, const QByteArray &query)
{
    // split keeps empty parts, so "Settings|Sound||1024" yields an empty default and "|a|d|1024"
    // an empty section. Blanks around a default also survive.
    const QList<QByteArray> parts = query.split('|');
    // Taken from the end, not by a fixed index: a query for key names such as "Filters|*|||8192"
    // has five parts, a query for a value four.
    const int buffer = parts.value(parts.size() - 1).toInt();
    if (parts.at(1) == "*")
        return file.keyNames(parts.at(0), buffer).join('\n');
    return file.value(parts.at(0), parts.at(1), parts.at(2), buffer);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    NativeFileSystem fs;
    int n = 0;
    // The number goes up for a missing file too, so its path is one that no earlier case has
    // written.
    for (const Case &c : cases()) {
        const QString path = dir.filePath(QStringLiteral("case%1.ini").arg(++n));
        // The block ends before the reader is made, which closes the file and flushes its bytes to
        // disk. Opening without QIODevice::Text keeps the line ends exactly as the case spells
        // them, on Windows too.
        if (!c.missing) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(c.text) != c.text.size())
                return 2;
        }
        const ProfileFile profile(pathFromText(path), fs);
        for (const QByteArray &query : c.queries) {
            // Hexadecimal keeps an answer with tabs, line ends, NULs or bytes outside ASCII on its
            // one line; an answer of "1" prints as 31, an empty one as nothing after the last tab.
            const QByteArray line =
                QByteArray(c.name) + '\t' + query + '\t' + answer(profile, query).toHex() + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        }
    }
    return 0;
}
