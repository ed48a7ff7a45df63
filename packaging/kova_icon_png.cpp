// kova_icon_png SVG SIZE OUT.png: renders a program icon for the icon theme.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: kova_icon_png SVG SIZE OUT.png\n");
        return 2;
    }
    // atoi gives 0 for a non-number, which fails the 1 to 4096 check below; that and an unreadable
    // SVG exit with 1, a wrong argument count with 2.
    const int size = std::atoi(argv[2]);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid() || size < 1 || size > 4096) {
        std::fprintf(stderr, "kova_icon_png: cannot render %s at %s\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // Parts the SVG leaves unpainted stay clear in the PNG.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "kova_icon_png: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
