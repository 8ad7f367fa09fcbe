// velmora-cli: the controller and its files from a shell, for scripts and service work.
#include "cli/CliMain.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int code = velmora::cli::RunCli(args, in, out, err);
    out.flush();
    err.flush();
    return code;
}
