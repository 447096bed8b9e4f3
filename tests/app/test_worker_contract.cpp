// The contract every worker keeps: the flag cleared at the start of a run,
// messages translated under the worker's class name, exactly one outcome
// as the last signal, and Stop seen only by the run it was meant for.

#include <QCoreApplication>
#include <QSemaphore>
#include <QTranslator>
#include <QtTest>

#include "workers/worker.h"

namespace {

// A worker whose operation the test chooses.
class ProbeWorker : public Worker {
    Q_OBJECT
public:
    std::function<int(quelpa::Reporter&)> operation;

protected:
    void run() override { runOperation(operation); }
};

// Marks every translation with its context, so a test sees which context
// a text was looked up in.
class ContextTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override {
        return QStringLiteral("[%1]%2").arg(QLatin1String(context), QString::fromUtf8(source));
    }
    bool isEmpty() const override { return false; }
};

// A worker's outcomes and messages, collected in the test's thread: the
// connections are queued, so the test never reads a list that the worker
// thread is appending to (as it would with a QSignalSpy, which records on
// the emitting thread).
class Record : public QObject {
public:
    explicit Record(Worker& w) {
        connect(&w, &Worker::error, this, [this](int e) { ended << e; });
        connect(&w, &Worker::show, this, [this](const QString& s) { shown << s; });
    }
    QList<int> ended;
    QStringList shown;
};

} // namespace

class TestWorkerContract : public QObject {
    Q_OBJECT
private slots:
    void oneOutcomeAfterTheLastMessage() {
        ProbeWorker w;
        w.operation = [](quelpa::Reporter& r) {
            r.show("first");
            r.progress(1, 2);
            r.show_raw("raw");
            r.progress(2, 2);
            return 1;
        };
        QStringList order;
        connect(&w, &Worker::show, this, [&](const QString& s) { order << "show:" + s; });
        connect(&w, &Worker::set_progress, this,
                [&](int a, int b) { order << QString("progress:%1/%2").arg(a).arg(b); });
        connect(&w, &Worker::error, this, [&](int e) { order << QString("error:%1").arg(e); });
        w.startRun();
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 5, 5000);
        QTest::qWait(20);
        QCOMPARE(order, (QStringList{"show:first", "progress:1/2", "show:raw", "progress:2/2", "error:1"}));
    }

    void outcomesOtherThanSuccessAreFailure() {
        ProbeWorker w;
        w.operation = [](quelpa::Reporter&) { return 7; };
        Record record(w);
        w.startRun();
        QTRY_COMPARE_WITH_TIMEOUT(record.ended.size(), 1, 5000);
        QCOMPARE(record.ended.at(0), 0);
    }

    void messagesAreTranslatedUnderTheClassName() {
        ContextTranslator translator;
        QCoreApplication::installTranslator(&translator);
        ProbeWorker w;
        w.operation = [](quelpa::Reporter& r) {
            r.show("SIZE: ", "1024KB");
            r.show_raw("PCE_PCB02_FW301");
            return 1;
        };
        Record record(w);
        w.startRun();
        QTRY_COMPARE_WITH_TIMEOUT(record.ended.size(), 1, 5000);
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(record.shown.at(0), QString("[ProbeWorker]SIZE: 1024KB"));
        QCOMPARE(record.shown.at(1), QString("PCE_PCB02_FW301"));
    }

    void stopBeforeARunDoesNotTouchIt() {
        ProbeWorker w;
        w.operation = [](quelpa::Reporter& r) { return r.cancelled() ? 0 : 1; };
        Record record(w);
        w.canceled();
        w.startRun();
        QTRY_COMPARE_WITH_TIMEOUT(record.ended.size(), 1, 5000);
        QCOMPARE(record.ended.at(0), 1);
    }

    void stopDuringARunIsSeenAndTheNextRunIsUnaffected() {
        ProbeWorker w;
        QSemaphore started, stopped;
        w.operation = [&](quelpa::Reporter& r) {
            started.release();
            stopped.acquire();
            return r.cancelled() ? 0 : 1;
        };
        Record record(w);
        w.startRun();
        started.acquire();
        w.canceled();
        stopped.release();
        QTRY_COMPARE_WITH_TIMEOUT(record.ended.size(), 1, 5000);
        QCOMPARE(record.ended.at(0), 0);

        w.startRun();
        started.acquire();
        stopped.release();
        QTRY_COMPARE_WITH_TIMEOUT(record.ended.size(), 2, 5000);
        QCOMPARE(record.ended.at(1), 1);
    }

    void aQuickSecondStartIsNotLost() {
        ProbeWorker w;
        std::atomic<int> runs{0};
        w.operation = [&](quelpa::Reporter&) {
            ++runs;
            return 1;
        };
        Record record(w);
        w.startRun();
        w.startRun(); // the first thread may still be finishing
        QTRY_COMPARE_WITH_TIMEOUT(record.ended.size(), 2, 5000);
        QCOMPARE(runs.load(), 2);
    }
};

QTEST_MAIN(TestWorkerContract)
#include "test_worker_contract.moc"
