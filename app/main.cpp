#include "app/Batch.h"
#include "app/untMain.h"
#include "framework/Error.h"
#include "framework/MessageBoxes.h"

#include <QApplication>
#include <QTextStream>

namespace {

// An error that no step caught ends its event in the standard error box instead of ending the program.
class Application : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const kelvra::Error& e) {
            kelvra::showError(nullptr, e.message());
        } catch (const std::exception& e) {
            kelvra::showError(nullptr, QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    const bool batch = kelvra::isBatchCommand(argc, argv);
    // The batch mode shows no window and must run where there is no display.
    if (batch && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    if (batch) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        return kelvra::runBatch(app.arguments().mid(1), out, err);
    }
    kelvra::applyProgramLook();

    auto* main = new kelvra::TfrmMain();
    main->show();
    return app.exec();
}
