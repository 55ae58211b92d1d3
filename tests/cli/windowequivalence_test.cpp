// The window form of quillmere-calc against the window itself: the same
// random inputs go into TForm1's handlers and into the program, and the
// program must print exactly what the result label shows.

#include "applicationsetup.h"
#include "calcprogram.h"
#include "mainunit.h"

#include <QProcess>
#include <QTest>

#include <limits>
#include <random>
#include <sstream>

namespace {

// One random case, fed both to the window and to the program. formatIndex picks both a radio
// button and an entry of kFormatNames. cdIndex picks both a ComboBox1 entry and a CdSizeTable
// entry. A non-negative audioIndex picks both an audiobitrate entry and an AudioRateTable entry.
struct Inputs {
    std::int32_t length = 0;
    bool fromCd = false;
    std::int32_t size = 0;
    int cdIndex = 0;
    std::int32_t cdCount = 0;
    int formatIndex = 0;
    int audioIndex = -1; // -1: audio off
};

// This order must match the buttons array in WindowAnswer, because the same formatIndex selects
// from both.
constexpr const char* kFormatNames[] = {"divx3", "divx4", "vcd", "svcd", "xvcd"};

// Edges where faults hide, and plain random 32-bit values.
std::int32_t Pick(std::mt19937& random) {
    constexpr std::int32_t kEdges[] = {0,
                                       1,
                                       -1,
                                       90,
                                       -90,
                                       710,
                                       1420,
                                       74,
                                       650,
                                       std::numeric_limits<std::int32_t>::max(),
                                       std::numeric_limits<std::int32_t>::min(),
                                       15360000,
                                       -15360000,
                                       100000};
    // About a third of the picks each come from the edge table, the small range around zero and
    // the whole 32-bit range.
    switch (random() % 3) {
    case 0:
        return kEdges[random() % std::size(kEdges)];
    case 1:
        // random() % 2001 gives 0 to 2000, so subtracting 1000 yields -1000 to 1000.
        return static_cast<std::int32_t>(random() % 2001) - 1000;
    default:
        // The unsigned 32-bit draw is converted to int32, so draws above the int32 maximum come
        // out negative.
        return static_cast<std::int32_t>(random());
    }
}

Inputs RandomInputs(std::mt19937& random) {
    Inputs inputs;
    inputs.length = Pick(random);
    // Only about one case in four takes the CD route; the rest give a file size.
    inputs.fromCd = random() % 4 == 0;
    inputs.size = Pick(random);
    inputs.cdIndex = static_cast<int>(random() % 4);
    // Half the time the count is a small value from -1 to 5; otherwise it comes from Pick, so huge
    // and negative counts are also tried.
    inputs.cdCount = random() % 2 == 0 ? static_cast<std::int32_t>(random() % 7) - 1 : Pick(random);
    inputs.formatIndex = static_cast<int>(random() % 5);
    // Gives -1 to 9: -1 turns audio off, and 0 to 9 index the bitrate list.
    inputs.audioIndex = static_cast<int>(random() % 11) - 1;
    return inputs;
}

// The same form is reused across cases, so each call sets every input the case uses. It returns
// the text of the VideoBitrate label.
QString WindowAnswer(TForm1& form, const Inputs& inputs) {
    QRadioButton* const buttons[] = {form.divx3, form.divx4, form.vcd, form.svcd, form.xvcd};
    buttons[inputs.formatIndex]->setChecked(true); // its toggle runs divx3Click
    form.audio->setChecked(inputs.audioIndex >= 0);
    if (inputs.audioIndex >= 0) {
        form.audiobitrate->setCurrentIndex(inputs.audioIndex);
        // Setting the index alone is not relied on; the change handler is called directly so the
        // form picks up the rate.
        form.audiobitrateChange(form.audiobitrate);
    }
    form.TimeEdit->setText(QString::number(inputs.length));
    // CDCount is filled in before ComboBox1Change runs, so the handler reads this case's count
    // rather than the previous one.
    if (inputs.fromCd) {
        form.ComboBox1->setCurrentIndex(inputs.cdIndex);
        form.CDCount->setText(QString::number(inputs.cdCount));
        form.ComboBox1Change(form.ComboBox1);
    } else {
        form.FileSizeMb->setText(QString::number(inputs.size));
    }
    form.TimeEditChange(form.TimeEdit); // the same inputs may leave every text unchanged
    return form.VideoBitrate->text();
}

// Builds the command line that matches WindowAnswer's inputs. It always has a length, either a CD
// or a size, a format, and an audio choice.
std::vector<std::string> ProgramArguments(const Inputs& inputs) {
    std::vector<std::string> arguments{"--length=" + std::to_string(inputs.length)};
    if (inputs.fromCd) {
        // For example, a table entry of 700 with a count of -1 gives --cd=700x-1.
        arguments.push_back(
            "--cd=" +
            std::to_string(quillmere::CdSizeTable[static_cast<std::size_t>(inputs.cdIndex)]) + "x" +
            std::to_string(inputs.cdCount));
    } else {
        arguments.push_back("--size=" + std::to_string(inputs.size));
    }
    arguments.push_back(std::string("--format=") + kFormatNames[inputs.formatIndex]);
    if (inputs.audioIndex < 0) {
        arguments.emplace_back("--no-audio");
    } else {
        arguments.push_back(
            "--audio=" +
            std::to_string(
                quillmere::AudioRateTable[static_cast<std::size_t>(inputs.audioIndex)].AudioRate));
    }
    return arguments;
}

// Joins the arguments with a trailing space each, so a failure message shows the command line that
// caused it.
std::string Describe(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        text += argument + " ";
    }
    return text;
}

} // namespace

class WindowEquivalenceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }

    void ProgramPrintsTheResultLabel() {
        TForm1 form;
        // A fixed seed makes all 4000 cases repeat exactly on every run.
        std::mt19937 random(14);
        for (int i = 0; i < 4000; ++i) {
            const Inputs inputs = RandomInputs(random);
            const QString window = WindowAnswer(form, inputs);
            const std::vector<std::string> arguments = ProgramArguments(inputs);
            std::ostringstream out;
            std::ostringstream err;
            const int status = quillmere::cli::RunCalc(arguments, out, err, {});
            QCOMPARE(QString::fromStdString(out.str()), window + "\n");
            QVERIFY2(err.str().empty(), Describe(arguments).c_str());
            // The exit status must be 1 exactly when the label reads "not possible", and 0
            // otherwise.
            QCOMPARE(status, window == "not possible" ? 1 : 0);
        }
    }

    // The installed-style executable, run as a process, on a sample of the same inputs.
    void ExecutablePrintsTheResultLabel() {
        TForm1 form;
        // This uses a different seed and only 40 cases, since starting a process for each case is
        // slow.
        std::mt19937 random(1400);
        for (int i = 0; i < 40; ++i) {
            const Inputs inputs = RandomInputs(random);
            const QString window = WindowAnswer(form, inputs);
            QStringList arguments;
            for (const std::string& argument : ProgramArguments(inputs)) {
                arguments << QString::fromStdString(argument);
            }
            QProcess program;
            program.start(QStringLiteral(QUILLMERE_CALC_EXECUTABLE), arguments);
            QVERIFY(program.waitForFinished(120000)); // long: a busy machine
            QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), window + "\n");
            // Any output on standard error fails the case, just as in the in-process test.
            QCOMPARE(program.readAllStandardError(), QByteArray());
        }
    }
};

QTEST_MAIN(WindowEquivalenceTest)
#include "windowequivalence_test.moc"
