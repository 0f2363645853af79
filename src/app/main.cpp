#include <QApplication>

#include "app/CTolvaneApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    velmora::CTolvaneApp app;
    return app.Run();
}
