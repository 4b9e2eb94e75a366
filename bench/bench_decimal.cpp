// Timings of the Decimal operations a statement or a grid load runs per row:
// product and rounding, quotient, pt-BR formatting and parsing.
#include "core/decimal.h"
#include "core/formato.h"

#include <QElapsedTimer>
#include <QTextStream>

namespace {

// Calls f for i from 0 to n-1 and adds every result into acc, then prints the average nanoseconds
// per call. The sum is printed as a checksum, so every result is used.
template <typename F> void mede(QTextStream& out, const char* nome, int n, F&& f) {
    QElapsedTimer t;
    t.start();
    Decimal acc;
    for (int i = 0; i < n; ++i)
        acc += f(i);
    // Divides by this measure's own n, so a measure run fewer times still reports time per call; n
    // must be above zero.
    const double ns = double(t.nsecsElapsed()) / n;
    out << QString::fromLatin1(nome).leftJustified(28) << QString::number(ns, 'f', 1) << " ns/op"
        << "   (checksum " << acc.toString() << ")\n";
}

} // namespace

int main() {
    QTextStream out(stdout);
    const int n = 1'000'000;
    const Decimal preco = Decimal::fromString(u"310.57");
    mede(out, "RoundABNT(preco x fino, 2)", n,
         [&](int i) { return RoundABNT(preco * Decimal::fromScaled(i, 3), Casas::Dinheiro); });
    mede(out, "valor.divide(preco, 2)", n,
         [&](int i) { return Decimal::fromScaled(i + 1, 2).divide(preco, Casas::Fino); });
    // Runs n/4 times. The dereference takes for granted that every formatted text parses back.
    mede(out, "formata + parseDecimal", n / 4,
         [&](int i) { return *ptbr::parseDecimal(ptbr::formata(Decimal::fromScaled(i * 7919LL, 2), 2)); });
    // Compares i hundredths with i thousandths. For i=5, 0.05 > 0.005 gives 1; for i=0 they are
    // equal and give 0.
    mede(out, "comparison across scales", n, [&](int i) {
        return Decimal::fromScaled(i, 2) > Decimal::fromScaled(i, 3) ? Decimal(1) : Decimal(0);
    });
    return 0;
}
