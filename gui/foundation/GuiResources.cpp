#include "GuiResources.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtGlobal>

static void initTessalyQrc() {
    Q_INIT_RESOURCE(tessaly);
}

void initGuiResources() {
    initTessalyQrc();
    static bool translated = false;
    if (translated || !QCoreApplication::instance()) return;
    translated = true;
    // qt_zh_CN names qtbase_zh_CN and Qt's other modules, loaded from the same
    // folder. Without the package the window still works, its buttons in English.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qt_zh_CN"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}
