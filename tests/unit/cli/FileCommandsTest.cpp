/*
 * Runs the package and model commands in-process on files in a temporary folder and checks the
 * exit code, the two text streams and what is left on disk. A manifest written with Put is built
 * into a package through Pkg, and that package goes back into verify and inspect, so the build is
 * asserted before anything that reads its result. A reader callback takes the place of a
 * controller, letting a test choose the installed versions or make the read fail. Refusals are
 * also checked for what they must not write or change.
 */
#include "cli/ExitCodes.h"
#include "cli/ModelsCommand.h"
#include "cli/PkgCommand.h"
#include "firmware/ComponentTags.h"
#include "firmware/PackageBuilder.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <unistd.h>

namespace velmora::cli {
namespace {

// The result of one command run; the command's two streams write straight into out and err.
struct Outcome {
    int code = 0;
    QString out;
    QString err;
};

class FileCommands : public ::testing::Test {
protected:
    // The default reader is for calls that don't name a device; a test that passes --device with a
    // valid name supplies its own.
    Outcome Pkg(const QStringList& args, const InstalledVersionsReader& reader = {}) {
        Outcome run;
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        run.code = RunPkgCommand(args, out, err, reader);
        return run;
    }
    Outcome Models(const QStringList& args) {
        Outcome run;
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        run.code = RunModelsCommand(args, out, err);
        return run;
    }
    // Replaces any file of that name and returns its full path, so a call can stand inside an
    // argument list. The file is closed on return, before a command opens it.
    QString Put(const QString& name, const QByteArray& bytes) {
        QFile file(dir_.File(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // A missing file reads as empty, so tests that need to know whether it is there ask
    // QFile::exists instead.
    QByteArray Read(const QString& name) {
        QFile file(dir_.File(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Two top-level components, one of them holding two children. It covers an identifier as a
    // number and as a hex string, and a payload from a file and inline. app.bin is looked up
    // beside the manifest, so a test must Put it before a build that should succeed.
    static constexpr const char* kManifest = R"({"components": [
        {"tag": "P2LB", "children": [
            {"tag": "APPL", "version": "2.1.7", "payload": "app.bin"},
            {"tag": "CONF", "identifier": 24, "version": "2.4.0", "payload-hex": "0102"}]},
        {"tag": "LITE", "identifier": "0x92C40002", "version": "1.3.0", "payload-hex": "aa"}]})";

    // Each test gets a fresh fixture and so its own folder; names such as fw.pkg don't collide
    // between tests.
    velmora::test::TempDir dir_;
};

TEST_F(FileCommands, BuildThenVerifyThenInspect) {
    Put("app.bin", "APPLICATION");
    const QString manifest = Put("fw.json", kManifest);
    const QString pkgPath = dir_.File("fw.pkg");
    const Outcome built = Pkg({"build", manifest, "-o", pkgPath});
    ASSERT_EQ(built.code, kExitOk) << built.err.toStdString();
    // Nested components aren't counted: the container and the light make 2, though the package
    // holds four components.
    EXPECT_TRUE(built.out.contains("2 top-level components"));

    const Outcome verified = Pkg({"verify", pkgPath});
    EXPECT_EQ(verified.code, kExitOk) << verified.err.toStdString();

    const Outcome inspected = Pkg({"inspect", pkgPath});
    ASSERT_EQ(inspected.code, kExitOk);
    const QStringList lines = inspected.out.split('\n', Qt::SkipEmptyParts);
    // ASSERT, because the lines are indexed below. The manifest names P2LB first, so finding the
    // light at index 1 shows that the listing has its own order.
    ASSERT_EQ(lines.size(), 5); // heading, light, LB package, application, CONF
    EXPECT_TRUE(lines[1].startsWith("Light (Coax)")) << "lights are downloaded first";
    EXPECT_TRUE(lines[2].startsWith("P2LB Pkg"));
    EXPECT_TRUE(lines[3].contains("2.1.7"));
    // app.bin holds "APPLICATION", which is 11 bytes.
    EXPECT_TRUE(lines[3].endsWith("11")) << "payload length";
}

TEST_F(FileCommands, InspectWithADeviceShowsTheComparison) {
    Put("app.bin", "APPLICATION");
    const QString pkgPath = dir_.File("fw.pkg");
    ASSERT_EQ(Pkg({"build", Put("fw.json", kManifest), "-o", pkgPath}).code, kExitOk);
    // The reader checks that the word after --device reaches it unchanged. It sets no version for
    // a light, which is why that row reads "Not Present" below.
    const InstalledVersionsReader reader = [](const QString& device, QString&) {
        EXPECT_EQ(device, "sim");
        firmware::InstalledVersions installed;
        // Newer than the 2.1.7 in the package, so installing the package would be a downgrade.
        installed.lbApplication = {2, 2, 0};
        // Model type 24 with parameter set 2.4 matches the CONF component, identifier 24 and
        // version 2.4.0, and gives the "Equal" row.
        installed.modelType = 24;
        installed.parameterSetMajor = 2;
        installed.parameterSetMinor = 4;
        return std::optional(installed);
    };
    const Outcome run = Pkg({"inspect", pkgPath, "--device", "sim"}, reader);
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[1].contains("Not Present")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith("no"));
    EXPECT_TRUE(lines[2].contains("Downgrade")) << "LB package takes its highest child";
    EXPECT_TRUE(lines[3].contains("2.2.0") && lines[3].contains(">>>  2.1.7"));
    EXPECT_TRUE(lines[4].contains("Equal"));

    // An empty optional means that the read failed. The text put in error must reach the user, and
    // the exit code differs from that of a wrong command line.
    const InstalledVersionsReader failing = [](const QString&, QString& error) {
        error = "no controller";
        return std::optional<firmware::InstalledVersions>();
    };
    const Outcome failed = Pkg({"inspect", pkgPath, "--device", "usb"}, failing);
    EXPECT_EQ(failed.code, kExitNoController);
    EXPECT_TRUE(failed.err.contains("no controller"));
}

// Text that isn't a JSON object gives an empty object, so the checks on its values fail instead of
// crashing.
QJsonObject JsonOf(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// verify and inspect with --json: what the lines show, a container holding its children, the
// same refusals and exit codes.
TEST_F(FileCommands, VerifyAndInspectAsJson) {
    Put("app.bin", "APPLICATION");
    const QString pkgPath = dir_.File("fw.pkg");
    ASSERT_EQ(Pkg({"build", Put("fw.json", kManifest), "-o", pkgPath}).code, kExitOk);

    const Outcome verified = Pkg({"verify", pkgPath, "--json"});
    ASSERT_EQ(verified.code, kExitOk) << verified.err.toStdString();
    // The whole object is compared, so an added or missing key fails too. The byte count is the
    // size of the package file, not the sum of the payloads.
    EXPECT_EQ(JsonOf(verified.out), (QJsonObject{{"file", pkgPath},
                                                 {"ok", true},
                                                 {"topLevelComponents", 2},
                                                 {"bytes", QFileInfo(pkgPath).size()}}));

    const Outcome inspected = Pkg({"inspect", pkgPath, "--json"});
    ASSERT_EQ(inspected.code, kExitOk) << inspected.err.toStdString();
    const QJsonArray top = JsonOf(inspected.out).value("components").toArray();
    ASSERT_EQ(top.size(), 2) << inspected.out.toStdString();
    const QJsonObject light = top[0].toObject();
    EXPECT_TRUE(light.value("name").toString().startsWith("Light (Coax)"));
    EXPECT_EQ(light.value("tag").toString(), "LITE");
    // The manifest spells it 0x92C40002; the output is in lower case.
    EXPECT_EQ(light.value("identifier").toString(), "0x92c40002");
    EXPECT_EQ(light.value("version").toString(), "1.3.0");
    // The inline payload "aa" is one byte.
    EXPECT_EQ(light.value("bytes").toInteger(), 1);
    EXPECT_FALSE(light.contains("children"));
    const QJsonArray children = top[1].toObject().value("children").toArray();
    ASSERT_EQ(children.size(), 2);
    // isNull holds just for a key that is present with the value null. A missing key reads as
    // undefined and would fail here.
    EXPECT_TRUE(top[1].toObject().value("identifier").isNull()) << "no identifier";
    EXPECT_EQ(children[0].toObject().value("version").toString(), "2.1.7");
    EXPECT_EQ(children[0].toObject().value("bytes").toInteger(), 11);
    // The manifest's decimal 24 is 0x18, padded to eight digits.
    EXPECT_EQ(children[1].toObject().value("identifier").toString(), "0x00000018");

    const InstalledVersionsReader reader = [](const QString&, QString&) {
        firmware::InstalledVersions installed;
        installed.lbApplication = {2, 2, 0};
        installed.modelType = 24;
        installed.parameterSetMajor = 2;
        installed.parameterSetMinor = 4;
        return std::optional(installed);
    };
    const Outcome compared = Pkg({"inspect", pkgPath, "--json", "--device", "sim"}, reader);
    ASSERT_EQ(compared.code, kExitOk) << compared.err.toStdString();
    const QJsonObject o = JsonOf(compared.out);
    EXPECT_EQ(o.value("device").toString(), "sim");
    const QJsonArray rows = o.value("components").toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject().value("comparison").toString(), "Not Present");
    // Compared as a QJsonValue because toBool would also turn a missing key into false.
    EXPECT_EQ(rows[0].toObject().value("allow"), QJsonValue(false));
    EXPECT_EQ(rows[1].toObject().value("comparison").toString(), "Downgrade");
    const QJsonObject app = rows[1].toObject().value("children").toArray()[0].toObject();
    EXPECT_EQ(app.value("installed").toString(), "2.2.0");
    EXPECT_EQ(app.value("package").toString(), "2.1.7");
    EXPECT_TRUE(app.value("allow").isNull()) << "a nested component has no choice of its own";

    struct Case {
        QStringList args;
        int code;
    };
    // A repeated --json is refused, build doesn't take it, and after --device it doesn't pass for
    // a device name. The Put calls run while this table is built, so the files exist before the
    // loop.
    const Case refused[] = {
        {{"verify", pkgPath, "--json", "--json"}, kExitUsage},
        {{"inspect", pkgPath, "--json", "--json"}, kExitUsage},
        {{"inspect", pkgPath, "--device", "--json"}, kExitUsage},
        {{"build", Put("m.json", kManifest), "-o", dir_.File("o.pkg"), "--json"}, kExitUsage},
        {{"verify", Put("bad.pkg", "not a package"), "--json"}, kExitUsage},
        {{"inspect", pkgPath, "--device", "usb", "--json"}, kExitNoController},
    };
    for (const Case& c : refused) {
        // Every case gets a reader that fails. A command line that got as far as the device would
        // end in kExitNoController, so kExitUsage shows it was refused before that.
        const Outcome run = Pkg(c.args, [](const QString&, QString& error) {
            error = "no controller";
            return std::optional<firmware::InstalledVersions>();
        });
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString();
        // Output must stay empty on failure, so that a program reading the JSON never gets part of
        // a document.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir_.File("o.pkg")));
}

TEST_F(FileCommands, RefusedPackagesAndManifestsFailWithoutOutput) {
    QByteArray tampered = firmware::PackageBuilder()
                              .Add({firmware::tags::kPDSP, 0, {1, 0, 0}, "dsp", {}, false})
                              .Build();
    // Flipping one bit changes the byte whatever its value, so the package is sure to differ from
    // the one built.
    tampered[12] = static_cast<char>(tampered[12] ^ 1);
    const Outcome bad = Pkg({"verify", Put("bad.pkg", tampered)});
    EXPECT_EQ(bad.code, kExitUsage);
    EXPECT_TRUE(bad.err.startsWith("Failed to open firmware!")) << bad.err.toStdString();

    // These bytes are left as built, so the refusal comes from a BOOT component standing at the
    // top level and not from damage.
    const QByteArray bootAtTop = firmware::PackageBuilder()
                                     .Add({firmware::tags::kBOOT, 0, {1, 0, 0}, "b", {}, false})
                                     .Build();
    EXPECT_EQ(Pkg({"verify", Put("boot.pkg", bootAtTop)}).code, kExitUsage);

    const QString out = dir_.File("out.pkg");
    // Old content at the target shows whether a refused build touches it; a build that emptied the
    // file before checking its input would fail the Read below.
    Put("out.pkg", "previous");
    const Outcome topLevelBoot =
        Pkg({"build", Put("m.json", R"({"components": [{"tag": "BOOT", "payload-hex": ""}]})"),
             "-o", out});
    EXPECT_EQ(topLevelBoot.code, kExitUsage);
    // No file named x exists in the folder. The error must say which component is at fault, by its
    // index in the manifest.
    const Outcome missingPayload =
        Pkg({"build", Put("m2.json", R"({"components": [{"tag": "PDSP", "payload": "x"}]})"), "-o",
             out});
    EXPECT_EQ(missingPayload.code, kExitUsage);
    EXPECT_TRUE(missingPayload.err.contains("components[0]"));
    EXPECT_EQ(Read("out.pkg"), QByteArray("previous")) << "a refused build leaves FILE alone";

    // A build without -o and a call without a subcommand are both usage errors.
    EXPECT_EQ(Pkg({"build", "m.json"}).code, kExitUsage);
    EXPECT_EQ(Pkg({}).code, kExitUsage);
}

// A payload whose link leads out of the manifest's folder (evil.bin -> a file elsewhere) is not
// bundled: exit code 2, the real target named, nothing written; --allow-outside-payloads takes it.
TEST_F(FileCommands, BuildRefusesAPayloadLinkLeadingOutOfTheFolder) {
    // A second temporary folder, so the link's target isn't below the manifest's folder.
    velmora::test::TempDir outside;
    {
        // The inner scope closes the file, so its bytes are on disk before the build could read
        // them.
        QFile secret(outside.File("hostname"));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
    }
    // The name evil.bin itself lies inside the folder, so a check of the manifest's path alone
    // would accept it; the link has to be resolved.
    ASSERT_TRUE(QFile::link(outside.File("hostname"), dir_.File("evil.bin")));
    const QString manifest =
        Put("m.json", R"({"components": [{"tag": "PDSP", "payload": "evil.bin"}]})");
    const QString out = dir_.File("fw.pkg");
    const Outcome refused = Pkg({"build", manifest, "-o", out});
    EXPECT_EQ(refused.code, kExitUsage);
    // The message is compared in full. The expected target is canonical because the temporary
    // folder's own path may contain links.
    EXPECT_EQ(refused.err,
              QStringLiteral("%1: components[0]: payload \"evil.bin\" lies outside the "
                             "manifest's folder (it leads to %2)\n")
                  .arg(manifest, QFileInfo(outside.File("hostname")).canonicalFilePath()));
    EXPECT_FALSE(QFile::exists(out));

    // The same manifest and target as before, so the added option alone makes the difference.
    const Outcome allowed = Pkg({"build", manifest, "-o", out, "--allow-outside-payloads"});
    EXPECT_EQ(allowed.code, kExitOk) << allowed.err.toStdString();
}

// A write killed between the two steps that put a package in place leaves a complete
// "fw.pkg.<six letters>" beside it; the next write of fw.pkg removes that, and nothing else.
TEST_F(FileCommands, AWriteRemovesWhatAKilledWriteOfTheSameFileLeft) {
    Put("app.bin", "APPLICATION");
    const QString manifest = Put("fw.json", kManifest);
    Put("fw.pkg", "old");
    // The ending is six letters of mixed case, the form that the next write takes for a leftover.
    Put("fw.pkg.QmZkTa", "a whole package whose rename never came");
    const QStringList kept = {
        "fw.pkg.backup",    // a name of the user's: letters of one case
        "fw.pkg.BACKUP",    //
        "fw.pkg.Qm2kTa",    // not six letters
        "fw.pkg.QmZkTab",   //
        "other.pkg.QmZkTa", // another file's
        "fw.pkg.HardLn",    // a file with another link to it
        "fw.pkg.SymLnk",    // a link
    };
    // The first five are ordinary files kept because of their names. The last two have endings of
    // the leftover form, so just their being links can spare them, and they are made below.
    for (const QString& name : kept.first(5)) {
        Put(name, "keep");
    }
    Put("elsewhere", "keep");
    // QFile::link makes a symbolic link on Unix, so the hard link needs the system call, with
    // names in the file system's encoding.
    ASSERT_EQ(::link(QFile::encodeName(dir_.File("elsewhere")).constData(),
                     QFile::encodeName(dir_.File("fw.pkg.HardLn")).constData()),
              0);
    ASSERT_TRUE(QFile::link(dir_.File("elsewhere"), dir_.File("fw.pkg.SymLnk")));

    const Outcome built = Pkg({"build", manifest, "-o", dir_.File("fw.pkg")});
    ASSERT_EQ(built.code, kExitOk) << built.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir_.File("fw.pkg.QmZkTa")));
    for (const QString& name : kept) {
        // exists follows a link to its target, so isSymLink is asked as well: the link counts as
        // kept even if its target is gone.
        EXPECT_TRUE(QFileInfo(dir_.File(name)).exists() || QFileInfo(dir_.File(name)).isSymLink())
            << name.toStdString();
    }
    // The two links lead here, so the cleanup must not have changed the content behind them
    // either.
    EXPECT_EQ(Read("elsewhere"), QByteArray("keep"));
}

TEST_F(FileCommands, ModelsListAndExport) {
    const Outcome list = Models({"list"});
    ASSERT_EQ(list.code, kExitOk);
    const QStringList names = list.out.split('\n', Qt::SkipEmptyParts);
    // ASSERT, since front and back need a list that isn't empty.
    ASSERT_EQ(names.size(), 18);
    EXPECT_EQ(names.front(), "TR-11");
    EXPECT_EQ(names.back(), "KV-22");

    const Outcome json = Models({"list", "--json"});
    ASSERT_EQ(json.code, kExitOk);
    QStringList listed;
    for (const QJsonValue& model : JsonOf(json.out).value("models").toArray()) {
        listed << model.toObject().value("displayName").toString();
    }
    // The JSON must give the same names in the same order as the plain list.
    EXPECT_EQ(listed, names);
    EXPECT_EQ(Models({"list", "--json", "--json"}).code, kExitUsage);
    EXPECT_EQ(Models({"export", "--json"}).code, kExitUsage);

    const Outcome exported = Models({"export", "TR-24", dir_.File("tr24.configxml")});
    ASSERT_EQ(exported.code, kExitOk) << exported.err.toStdString();
    EXPECT_TRUE(Read("tr24.configxml").contains("<model-name>TR-24</model-name>"));

    // Model names are matched by case: "tr-24" is unknown though TR-24 exists, and no file is
    // created for it.
    const Outcome unknown = Models({"export", "tr-24", dir_.File("x.configxml")});
    EXPECT_EQ(unknown.code, kExitUsage);
    EXPECT_TRUE(unknown.err.contains("unknown model"));
    EXPECT_FALSE(QFile::exists(dir_.File("x.configxml")));

    // The model is known but the folder doesn't exist and isn't created. That is a failed write,
    // kExitFailed, not a usage error.
    const Outcome unwritable = Models({"export", "TR-24", dir_.File("no/such/dir/x.configxml")});
    EXPECT_EQ(unwritable.code, kExitFailed);
    EXPECT_EQ(Models({"lst"}).code, kExitUsage);
}

} // namespace
} // namespace velmora::cli
