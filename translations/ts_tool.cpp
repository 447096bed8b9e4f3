// Keeps the translation sources (*.ts) in step with the texts of the code.
// EXTRACTED.ts is what lupdate finds in the code (translations/ts.cmake makes
// it). A file's language is in its name: quelpa_LANG.ts is the language's main
// file, quelpa_LANG_PART.ts hold the texts of one piece of work each. A text is
// translated into a language when one of that language's files holds a
// finished translation of it (same context, source and comment) with the same
// placeholders (%1, %n), HTML tags and line breaks as the source.
//
//   ts_tool check   EXTRACTED.ts TS...
//       lists, for every language, each text of the code without a finished
//       translation and each translation whose markup differs from its
//       source; exit 1 when there is one.
//   ts_tool refresh EXTRACTED.ts TS...
//       drops from each TS file the texts the code no longer has, and adds
//       the texts no file of a language holds to its main file, unfinished,
//       for a translator.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QVector>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

struct Message {
    QString source, comment, translation;
    bool unfinished = false;
};
struct Context {
    QString name;
    QVector<Message> messages;
};
struct TsFile {
    QString path, language;
    QVector<Context> contexts;
};

QString keyOf(const QString& context, const Message& m) {
    return context + QChar(0x1F) + m.source + QChar(0x1F) + m.comment;
}

bool load(const QString& path, TsFile& out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ts_tool: cannot read %s\n", qPrintable(path));
        return false;
    }
    out.path = path;
    QXmlStreamReader xml(&f);
    Context* context = nullptr;
    Message* message = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("TS")) {
            out.language = xml.attributes().value(QLatin1String("language")).toString();
        } else if (name == QLatin1String("context")) {
            out.contexts.append(Context{});
            context = &out.contexts.last();
            message = nullptr;
        } else if (name == QLatin1String("name") && context && !message) {
            context->name = xml.readElementText();
        } else if (name == QLatin1String("message") && context) {
            context->messages.append(Message{});
            message = &context->messages.last();
        } else if (message && name == QLatin1String("source")) {
            message->source = xml.readElementText();
        } else if (message && name == QLatin1String("comment")) {
            message->comment = xml.readElementText();
        } else if (message && name == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            message->unfinished = type == QLatin1String("unfinished") || type == QLatin1String("obsolete") ||
                                  type == QLatin1String("vanished");
            message->translation = xml.readElementText();
            if (message->translation.isEmpty())
                message->unfinished = true;
        }
    }
    if (xml.hasError()) {
        std::fprintf(stderr, "ts_tool: %s: %s\n", qPrintable(path), qPrintable(xml.errorString()));
        return false;
    }
    return true;
}

// The escaping lupdate writes, so a refreshed file differs only where its
// texts do.
QString protect(const QString& s) {
    QString out;
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default:
            if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
                out += QStringLiteral("&#x%1;").arg(c.unicode(), 0, 16);
            else
                out += c;
        }
    }
    return out;
}

QByteArray render(const TsFile& ts) {
    QString s;
    QTextStream o(&s);
    o << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\"";
    if (!ts.language.isEmpty())
        o << " language=\"" << ts.language << "\"";
    o << ">\n";
    for (const Context& c : ts.contexts) {
        if (c.messages.isEmpty())
            continue;
        o << "<context>\n    <name>" << protect(c.name) << "</name>\n";
        for (const Message& m : c.messages) {
            o << "    <message>\n        <source>" << protect(m.source) << "</source>\n";
            if (!m.comment.isEmpty())
                o << "        <comment>" << protect(m.comment) << "</comment>\n";
            o << "        <translation" << (m.unfinished ? " type=\"unfinished\"" : "") << ">"
              << protect(m.translation) << "</translation>\n    </message>\n";
        }
        o << "</context>\n";
    }
    o << "</TS>\n";
    o.flush();
    return s.toUtf8();
}

// "chs" of quelpa_chs.ts and quelpa_chs_tools.ts.
QString languageOf(const QString& path) {
    const QString name = QFileInfo(path).completeBaseName();
    const QString prefix = QStringLiteral("quelpa_");
    if (!name.startsWith(prefix))
        return QString();
    return name.mid(prefix.size()).section(QLatin1Char('_'), 0, 0);
}

bool isMainFile(const QString& path) {
    return QFileInfo(path).completeBaseName() == QStringLiteral("quelpa_") + languageOf(path);
}

// What a translation must carry over unchanged: the placeholders, the HTML
// tags (in any order) and the number of line breaks.
QStringList markupOf(const QString& text) {
    static const QRegularExpression marks(QStringLiteral("%L?(\\d+|n)|<[^<>]*>"));
    QStringList found;
    auto it = marks.globalMatch(text);
    while (it.hasNext()) {
        QString mark = it.next().captured(0);
        if (mark.startsWith(QLatin1String("%L")))
            mark.remove(1, 1);
        found << mark;
    }
    found.sort();
    found << QString::number(text.count(QLatin1Char('\n'))) + QStringLiteral(" line breaks");
    return found;
}

int usage() {
    std::fprintf(stderr, "usage: ts_tool check|refresh EXTRACTED.ts TS...\n");
    return 2;
}


int check(const TsFile& code, const QVector<TsFile>& files) {
    QMap<QString, QSet<QString>> finished; // language -> keys
    int faults = 0;
    for (const TsFile& ts : files) {
        const QString language = languageOf(ts.path);
        finished[language];
        for (const Context& c : ts.contexts)
            for (const Message& m : c.messages) {
                if (m.unfinished)
                    continue;
                finished[language].insert(keyOf(c.name, m));
                if (markupOf(m.translation) != markupOf(m.source)) {
                    std::printf("%s: markup differs from the source (placeholders, HTML tags or "
                                "line breaks): [%s] %s\n",
                                qPrintable(QFileInfo(ts.path).fileName()), qPrintable(c.name),
                                qPrintable(m.source));
                    ++faults;
                }
            }
    }
    int texts = 0;
    for (const Context& c : code.contexts)
        texts += c.messages.size();
    for (auto lang = finished.cbegin(); lang != finished.cend(); ++lang) {
        int missing = 0;
        for (const Context& c : code.contexts)
            for (const Message& m : c.messages)
                if (!lang.value().contains(keyOf(c.name, m))) {
                    std::printf("no %s translation: [%s] %s\n", qPrintable(lang.key()),
                                qPrintable(c.name), qPrintable(m.source));
                    ++missing;
                }
        if (missing)
            std::printf("%d of the code's texts have no finished %s translation. Run\n"
                        "  cmake --build build --target lupdate\n"
                        "then translate the entries marked type=\"unfinished\" in translations/"
                        "quelpa_%s.ts\n(by hand or in Qt Linguist) and drop the type "
                        "attribute.\n",
                        missing, qPrintable(lang.key()), qPrintable(lang.key()));
        else
            std::printf("every one of the code's %d texts is translated (%s)\n", texts,
                        qPrintable(lang.key()));
        faults += missing;
    }
    return faults ? 1 : 0;
}

// Texts gone from the code leave every file; new ones go to the main file of
// each language, in their context, in the code's order.
int refresh(const TsFile& code, QVector<TsFile>& files) {
    QSet<QString> inCode;
    for (const Context& c : code.contexts)
        for (const Message& m : c.messages)
            inCode.insert(keyOf(c.name, m));
    QMap<QString, QSet<QString>> held; // language -> keys
    for (const TsFile& ts : files)
        for (const Context& c : ts.contexts)
            for (const Message& m : c.messages)
                held[languageOf(ts.path)].insert(keyOf(c.name, m));

    for (TsFile& ts : files) {
        for (Context& c : ts.contexts) {
            QVector<Message> kept;
            for (const Message& m : c.messages)
                if (inCode.contains(keyOf(c.name, m)))
                    kept.append(m);
            c.messages = kept;
        }
        if (isMainFile(ts.path)) {
            QSet<QString>& heldHere = held[languageOf(ts.path)];
            for (const Context& cc : code.contexts)
                for (const Message& m : cc.messages) {
                    if (heldHere.contains(keyOf(cc.name, m)))
                        continue;
                    Context* target = nullptr;
                    for (Context& c : ts.contexts)
                        if (c.name == cc.name)
                            target = &c;
                    if (!target) {
                        ts.contexts.append(Context{cc.name, {}});
                        target = &ts.contexts.last();
                    }
                    Message added = m;
                    added.translation.clear();
                    added.unfinished = true;
                    target->messages.append(added);
                    heldHere.insert(keyOf(cc.name, m));
                    std::printf("new text for %s: [%s] %s\n", qPrintable(ts.path),
                                qPrintable(cc.name), qPrintable(m.source));
                }
        }
        const QByteArray text = render(ts);
        QFile f(ts.path);
        if (f.open(QIODevice::ReadOnly) && f.readAll() == text)
            continue;
        f.close();
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) {
            std::fprintf(stderr, "ts_tool: cannot write %s\n", qPrintable(ts.path));
            return 2;
        }
        std::printf("refreshed %s\n", qPrintable(ts.path));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 3)
        return usage();
    const QString mode = args.takeFirst();
    if (mode != QLatin1String("check") && mode != QLatin1String("refresh"))
        return usage();
    TsFile code;
    if (!load(args.takeFirst(), code))
        return 2;
    QVector<TsFile> files(args.size());
    for (int i = 0; i < args.size(); ++i) {
        if (languageOf(args[i]).isEmpty()) {
            std::fprintf(stderr, "ts_tool: %s is not named quelpa_LANG[_PART].ts\n",
                         qPrintable(args[i]));
            return 2;
        }
        if (!load(args[i], files[i]))
            return 2;
    }
    return mode == QLatin1String("check") ? check(code, files) : refresh(code, files);
}
