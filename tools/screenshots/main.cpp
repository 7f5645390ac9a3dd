// tessaly-screenshots OUTDIR: one picture of every page of the desktop
// program, and of the main window and its dialogs, rendered offscreen
// against simulated devices on 127.0.0.1 in this process.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QMenu>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "ConfigBackupDialog.h"
#include "DevSim.h"
#include "DeviceAddDialog.h"
#include "DeviceRegistry.h"
#include "FirmwareUpdateDialog.h"
#include "GuiResources.h"
#include "PasswordModifyDialog.h"
#include "Plausible.h"
#include "Prompt.h"
#include "QtTessaly.h"
#include "Seeds.h"

namespace {

// The family name is checked first, and the font file at kFontFile is loaded only when the family
// is not already installed.
const char* const kFont = "WenQuanYi Micro Hei";
const char* const kFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Yes to every question, cancel to every file dialog, no box shown.
class QuietPrompt : public Prompt {
  public:
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}
    bool question(QWidget*, const QString&, const QString&) override { return true; }
    // An empty name is what the pages take as a cancelled dialog, so no file is ever read or
    // written.
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

// The device a page is shown with: the family whose function button opens
// it; the common pages with the first family's.
int typeOfPage(int page) {
    // Pages with no family button get kFirstType, so they are shown with the first simulated
    // device.
    const std::optional<Family> family = pageButton(page).family;
    return family ? tsl::TypeCode(*family) : kFirstType;
}

std::string deviceName(int type) {
    // kTypeNames is indexed by type minus kFirstType, so type must lie in [kFirstType, kFirstType
    // + kTypeCount).
    return std::string("模拟") + kTypeNames[type - kFirstType];
}

void settle(int ms = 30) {
    // Runs ms / 5 rounds of event processing with a 5 ms sleep each. The default 30 gives 6
    // rounds, and any ms below 5 processes nothing.
    for (int i = 0; i < ms / 5; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

bool save(QWidget* widget, const QString& file) {
    settle();
    const bool ok = widget->grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
    return ok;
}

void useChineseFont() {
    if (!QFontDatabase().families().contains(QString::fromLatin1(kFont)))
        QFontDatabase::addApplicationFont(QString::fromLatin1(kFontFile));
    // The second check reports a font that is still missing after the file was tried.
    if (!QFontDatabase().families().contains(QString::fromLatin1(kFont)))
        std::fprintf(stderr, "tessaly-screenshots: the font %s is missing; Chinese text will not render\n",
                     kFont);
    // DejaVu first: the Chinese font claims signs such as "℃" but draws them
    // empty, so Qt would never fall back for them.
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QString::fromLatin1(kFont)});
    font.setPointSize(9);
    QApplication::setFont(font);
}

void selectDevice(QtTessaly& window, int type) {
    // A device with no row leaves the tree's selection as it was.
    if (QStandardItem* row = window.deviceRow(deviceName(type)))
        window.findChild<QTreeView*>("deviceTreeView")->setCurrentIndex(row->index());
}

void loginAll(QtTessaly& window) {
    auto* tree = window.findChild<QTreeView*>("deviceTreeView");
    // Rows are expanded and settled first, so visualRect gives each row a real rectangle to open
    // the menu at.
    tree->expandAll();
    settle();
    for (int type = kFirstType; type < kFirstType + kTypeCount; ++type) {
        QStandardItem* row = window.deviceRow(deviceName(type));
        if (!row) continue;
        // The menu is built as for a click at the centre of the row; with no menu the device stays
        // logged out.
        std::unique_ptr<QMenu> menu = window.deviceMenu(tree->visualRect(row->index()).center());
        if (!menu) continue;
        for (QAction* action : menu->findChildren<QAction*>())
            if (action->text() == QString::fromUtf8("登录")) action->trigger();
    }
}

// A few found devices, as a search on a site's network might list them.
void showFoundDevices(QtTessaly& window) {
    auto* view = window.findChild<QTableView*>("deviceTableView");
    auto* model = qobject_cast<QStandardItemModel*>(view->model());
    std::vector<Np_SearchInfo> list(3);
    // Zeroing first leaves every field not set below empty or zero.
    std::memset(list.data(), 0, list.size() * sizeof(Np_SearchInfo));
    const char* names[] = {"一号门禁", "机房动环", "物联网关"};
    const Family families[] = {Family::Acc, Family::Fsu, Family::IoT};
    for (int i = 0; i < 3; ++i) {
        Np_SearchInfo& r = list[i];
        // For i = 0 this gives "TS2024001201".
        std::snprintf(r.serialNumber, sizeof r.serialNumber, "TS2024%06d", 1201 + i);
        std::snprintf(r.deviceName, sizeof r.deviceName, "%s", names[i]);
        std::snprintf(r.deviceTypeName, sizeof r.deviceTypeName, "%s", kTypeNames[tsl::PlaceOf(families[i])]);
        std::snprintf(r.firmwareVersion, sizeof r.firmwareVersion, "V2.1.%d", i);
        r.port = 6500;
        std::snprintf(r.mac, sizeof r.mac, "02:5a:00:00:10:%02x", i + 1);
        std::snprintf(r.ip, sizeof r.ip, "192.168.1.%d", 20 + i);
        std::snprintf(r.subnetMask, sizeof r.subnetMask, "255.255.255.0");
        std::snprintf(r.gateway, sizeof r.gateway, "192.168.1.1");
        // The third found device is listed as not activated.
        r.activated = i != 2;
        std::snprintf(r.client1, sizeof r.client1, "192.168.1.100");
        std::snprintf(r.hardwareVersion, sizeof r.hardwareVersion, "HW-%d", 3 + i);
        r.deviceType = tsl::TypeCode(families[i]);
    }
    // The model is filled through the same path a search result takes.
    QtTessaly::fillSearchModel(*model, list.data(), static_cast<int>(list.size()));
    view->resizeColumnsToContents();  // as a search does
}

void saveDialogs(const QDir& out) {
    Device found;
    found.name = found.ip = "192.168.1.22";
    found.type = tsl::TypeCode(Family::IoT);
    // Each dialog lives only until the end of this function, after its picture is saved.
    DeviceAddDialog add(false, found);
    add.setActivateMode();
    add.show();
    save(&add, out.filePath("dialog-DeviceAddDialog.png"));
    ConfigBackupDialog backup;
    backup.show();
    save(&backup, out.filePath("dialog-ConfigBackupDialog.png"));
    FirmwareUpdateDialog upgrade;
    upgrade.show();
    save(&upgrade, out.filePath("dialog-FirmwareUpdateDialog.png"));
    PasswordModifyDialog password;
    password.show();
    save(&password, out.filePath("dialog-PasswordModifyDialog.png"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessaly-screenshots OUTDIR\n");
        return 2;
    }
    // This must be set before QApplication is built, because that is when the platform is chosen.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    initGuiResources();
    useChineseFont();
    // OUTDIR is resolved against the starting directory, before the working directory moves to the
    // temporary one below.
    QDir out(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1])));
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "tessaly-screenshots: cannot make %s\n", argv[1]);
        return 1;
    }
    QTemporaryDir work;
    // Whatever the program writes to its working directory goes into a directory that
    // QTemporaryDir removes at exit.
    if (!work.isValid() || !QDir::setCurrent(work.path())) return 1;

    QuietPrompt prompt;
    // Installed before any window exists and removed only after the window's block has closed, so
    // no page can reach a prompt that is gone.
    Prompt::install(&prompt);

    // One simulated device of each type, with the records of one in service,
    // saved in the list the window loads.
    std::vector<std::shared_ptr<devsim::SimDevice>> devices;
    // The servers share the devices, and the devices vector stays indexed by type minus kFirstType
    // so seeds can reach the device a page uses.
    std::vector<std::unique_ptr<devsim::SimServer>> servers;
    for (int type = kFirstType; type < kFirstType + kTypeCount; ++type) {
        devices.push_back(std::make_shared<devsim::SimDevice>(type));
        devsim::plausible::Apply(*devices.back());
        // A picture shows what its seed put there, not what arrived meanwhile.
        devices.back()->SetLiveEvents(devsim::LiveEvents{true});
        servers.push_back(std::make_unique<devsim::SimServer>(devices.back()));
        Device d;
        d.name = deviceName(type);
        d.ip = "127.0.0.1";
        // Each device gets its own server port, so every registry entry points at one simulated
        // device.
        d.port = servers.back()->Port();
        d.type = type;
        d.username = "admin";
        d.password = "admin123";
        DeviceRegistry::instance().add(d);
    }
    DeviceRegistry::instance().resetForTests();  // the window reads the list as at a program start

    int failures = 0;
    {
        QtTessaly window;
        window.show();
        // Logging in happens before any page is shown, so reads on the pages reach logged-in
        // devices.
        loginAll(window);
        auto* stack = window.findChild<QStackedWidget*>("stackedWidget");
        // For each page, the device of its family is selected and the page shown. Each seed then
        // fills that device and presses its buttons in order, settling after each press. A missing
        // or disabled button is only reported, never counted as a failure.
        for (int page = 0; page < stack->count(); ++page) {
            const int type = typeOfPage(page);
            selectDevice(window, type);
            stack->setCurrentIndex(page);
            QWidget* shown = pageAt(*stack, page);
            for (const shots::Seed& seed : shots::seedsFor(shown->metaObject())) {
                if (seed.fill) seed.fill(*devices[type - kFirstType]);
                for (const std::string& name : seed.buttons) {
                    auto* button = shown->findChild<QAbstractButton*>(QString::fromStdString(name));
                    if (button && button->isEnabled())
                        button->click();
                    else
                        std::fprintf(stderr, "tessaly-screenshots: page %d has no enabled button %s\n", page,
                                     name.c_str());
                    settle();
                }
            }
            // For example, page 3 of class PlanConfigForm is written as "03-PlanConfigForm.png".
            const QString file = QString::asprintf("%02d-%s.png", page, shown->metaObject()->className());
            // Only pictures that fail to save count towards the exit code.
            if (!save(&window, out.filePath(file))) ++failures;
        }
        selectDevice(window, kFirstType);
        // The main-window picture shows the network page with the sample search results.
        stack->setCurrentIndex(PageIndex<NetworkConfigForm>);
        showFoundDevices(window);
        if (!save(&window, out.filePath("main-QtTessaly.png"))) ++failures;
        // Dialog pictures are reported by save but do not count as failures.
        saveDialogs(out);
    }
    Prompt::install(nullptr);
    // Exit code 1 means at least one page or main-window picture was not written.
    return failures == 0 ? 0 : 1;
}
