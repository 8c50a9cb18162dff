#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::fputs("quenfold-testserver: not built yet\n", stderr);
    return 1;
}
