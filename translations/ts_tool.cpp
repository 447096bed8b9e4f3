// Keeps the translation sources (*.ts) in step with the texts of the code.
// EXTRACTED.ts is what lupdate finds in the code (translations/ts.cmake makes
// it); a text is translated when any of the TS files holds a finished
// translation of it (same context, source and comment).
//
//   ts_tool check   EXTRACTED.ts TS...
//       lists every text of the code without a finished translation; exit 1
//       when there is one.
//   ts_tool refresh EXTRACTED.ts MAIN.ts TS...
//       drops from each TS file the texts the code no longer has, and adds
//       the texts no file holds to MAIN.ts, unfinished, for a translator.

#include <QCoreApplication>
#include <QFile>
#include <QHash>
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

int usage() {
    std::fprintf(stderr, "usage: ts_tool check EXTRACTED.ts TS...\n"
                         "       ts_tool refresh EXTRACTED.ts MAIN.ts TS...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 3)
        return usage();
    const QString mode = args.takeFirst();
    TsFile code;
    if (!load(args.takeFirst(), code))
        return 2;
    QString mainPath;
    if (mode == QLatin1String("refresh"))
        mainPath = args.takeFirst();
    else if (mode != QLatin1String("check"))
        return usage();
    if (!mainPath.isEmpty() && !args.contains(mainPath))
        args.prepend(mainPath);

    QVector<TsFile> files(args.size());
    for (int i = 0; i < args.size(); ++i)
        if (!load(args[i], files[i]))
            return 2;

    QSet<QString> inCode, held, finished;
    for (const Context& c : code.contexts)
        for (const Message& m : c.messages)
            inCode.insert(keyOf(c.name, m));
    for (const TsFile& ts : files)
        for (const Context& c : ts.contexts)
            for (const Message& m : c.messages) {
                held.insert(keyOf(c.name, m));
                if (!m.unfinished)
                    finished.insert(keyOf(c.name, m));
            }

    if (mode == QLatin1String("check")) {
        int missing = 0;
        for (const Context& c : code.contexts)
            for (const Message& m : c.messages)
                if (!finished.contains(keyOf(c.name, m))) {
                    std::printf("no translation: [%s] %s\n", qPrintable(c.name),
                                qPrintable(m.source));
                    ++missing;
                }
        if (missing) {
            std::printf("%d of the code's texts have no finished translation. Run\n"
                        "  cmake --build build --target lupdate\n"
                        "then translate the entries marked type=\"unfinished\" in translations/"
                        "quelpa_chs.ts\n(by hand or in Qt Linguist) and drop the type "
                        "attribute.\n",
                        missing);
            return 1;
        }
        std::printf("every one of the code's %d texts is translated\n", int(inCode.size()));
        return 0;
    }

    // Refresh: texts gone from the code leave every file; new ones go to the
    // main file, in their context, in the code's order.
    for (TsFile& ts : files) {
        for (Context& c : ts.contexts) {
            QVector<Message> kept;
            for (const Message& m : c.messages)
                if (inCode.contains(keyOf(c.name, m)))
                    kept.append(m);
            c.messages = kept;
        }
        if (ts.path == mainPath) {
            for (const Context& cc : code.contexts)
                for (const Message& m : cc.messages) {
                    if (held.contains(keyOf(cc.name, m)))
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
                    held.insert(keyOf(cc.name, m));
                    std::printf("new text for %s: [%s] %s\n", qPrintable(mainPath),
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
