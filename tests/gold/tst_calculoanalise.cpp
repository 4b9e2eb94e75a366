// The assay arithmetic and the Enter/Esc walk, without widgets: exact purity, fine gold, price
// per gram and amount; the truncation switches; the purity range; the cases that would divide by
// zero; every refusal of the walk with its text, caption, focus and open fields.

#include "gold/calculoanalise.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Parses a Decimal from text, so table rows can give exact values such as "9.9323392".
Decimal D(const QString& s) {
    return Decimal::fromString(s);
}

// A fixed day, compared with dataMilPadrao to decide whether the day's Ouro Mil price applies.
const QDate Hoje(2024, 3, 5);

// Turns the one-letter codes used by the walks and by abertos into fields; any other letter gives
// Nenhum.
CampoAnalise campoDaLetra(QChar c) {
    switch (c.unicode()) {
    case 'G': return CampoAnalise::Garimpo;
    case 'N': return CampoAnalise::Nome;
    case 'M': return CampoAnalise::OuroMil;
    case 'S': return CampoAnalise::PesoSolido;
    case 'L': return CampoAnalise::PesoLiquido;
    case 'R': return CampoAnalise::PesoReal;
    case 'T': return CampoAnalise::Teor;
    case 'P': return CampoAnalise::Grama;
    default: return CampoAnalise::Nenhum;
    }
}

// Hands back the number behind a field; fields without a number (Garimpo, Nome, Nenhum) share one
// static dummy, so a write through it changes nothing in f.
Decimal& valorDo(FluxoAnalise& f, CampoAnalise c) {
    switch (c) {
    case CampoAnalise::OuroMil: return f.v.ouroMil;
    case CampoAnalise::PesoSolido: return f.v.pesoSolido;
    case CampoAnalise::PesoLiquido: return f.v.pesoLiquido;
    case CampoAnalise::PesoReal: return f.v.pesoReal;
    case CampoAnalise::Teor: return f.v.teor;
    case CampoAnalise::Grama: return f.v.grama;
    default: break;
    }
    static Decimal nada;
    return nada;
}

// The fields open for typing, as letters in walk order ("MS" = Ouro Mil and P. Solido).
QString abertos(const FluxoAnalise& f) {
    QString s;
    // Walk order M S L R T P, so a result such as "MT" always lists Ouro Mil before Teor.
    for (QChar c : QStringLiteral("MSLRTP"))
        if (f.editavel(campoDaLetra(c)))
            s += c;
    return s;
}

// Runs a walk: "X" is Enter in field X, "X=v" types v into X (its change handler runs, the
// focus entering and leaving around it) and then presses Enter, "!X" is Esc in X. Answers the
// last key's answer.
RespostaAnalise anda(FluxoAnalise& f, const QString& passos) {
    RespostaAnalise r;
    // Empty pieces are skipped, so a stray or trailing ';' adds no key.
    for (const QString& p : passos.split(u';', Qt::SkipEmptyParts)) {
        if (p.startsWith(u'!')) {
            // In "!X" the field letter is the second character.
            r = f.esc(campoDaLetra(p.at(1)));
            continue;
        }
        const CampoAnalise c = campoDaLetra(p.at(0));
        // Only "X=v" is longer than two characters; a bare "X" is just Enter without typing.
        if (p.size() > 2) {
            f.entrou(c);
            valorDo(f, c) = D(p.mid(2));
            f.alterado(c);
        }
        r = f.enter(c);
        // Leaving is reported only when the Enter moves the focus to another field; a refusal that
        // keeps the focus, or a save that answers Nenhum, leaves nothing.
        if (r.foco != c && r.foco != CampoAnalise::Nenhum)
            f.saiu(c, r.foco);
    }
    return r;
}

} // namespace

class TstCalculoAnalise : public QObject {
    Q_OBJECT

private slots:
    void calculatudo_data();
    void calculatudo();
    void faixaDoTeor_data();
    void faixaDoTeor();
    void teorDigitado();
    void walk_data();
    void walk();
    void cancelartudoOfereceCotacaoDoDia();
    void gramaArredondadaAoEntrar();
    void gramaDigitadaEPaga_data();
    void gramaDigitadaEPaga();
    void saidas();
};

void TstCalculoAnalise::calculatudo_data() {
    QTest::addColumn<QString>("entrada"); // S L R M T G
    QTest::addColumn<int>("focado");
    QTest::addColumn<QString>("saidas"); // OuroMilSaida TeorSaida
    QTest::addColumn<bool>("trucG");
    QTest::addColumn<bool>("trucF");
    QTest::addColumn<QString>("esperado"); // T G F total M

    // The weighed rows pass P. Real as the focused field; the purity and price rows pass Teor or
    // Grama.
    const int nenhum = int(CampoAnalise::PesoReal);
    const int grama = int(CampoAnalise::Grama);
    const int teor = int(CampoAnalise::Teor);
    // S 10, L 9,48, M 300 give T 99,323392; G = M x T / 100 = 297,970176; F = S x T / 100 =
    // 9,9323392; total = G x R = 297,970176 x 10.
    QTest::newRow("pesado, R = S") << "10 9.48 10 300 0 0" << nenhum << "0 0" << false << false
                                   << "99.323392 297.970176 9.9323392 2979.70176 300";
    // Only R changes: F keeps S x T / 100, and the total follows R, 297,970176 x 9 = 2681,731584.
    QTest::newRow("pesado, R 9") << "10 9.48 9 300 0 0" << nenhum << "0 0" << false << false
                                 << "99.323392 297.970176 9.9323392 2681.731584 300";
    // Both truncations on: G 297,970176 becomes 297, F 9,9323392 becomes 9,9, and the total 297 x
    // 10 = 2970 uses the truncated G.
    QTest::newRow("truncamentos") << "10 9.48 10 300 0 0" << nenhum << "0 0" << true << true
                                  << "99.323392 297 9.9 2970 300";
    // With M 0 the purity and fine gold are still worked out (F = 12,5 x 0,937855024), while G and
    // the total stay 0.
    QTest::newRow("12,5 e 11,82") << "12.5 11.82 12.5 0 0 0" << nenhum << "0 0" << false << false
                                  << "93.7855024 0 11.72318780 0 0";
    // Purity typed 75,5 with S = R = 9: G = 299 x 0,755 = 225,745, F = 6,795, total 225,745 x 9.
    QTest::newRow("teor digitado") << "9 0 9 299 75.5 0" << teor << "0 0" << false << false
                                   << "75.5 225.745 6.795 2031.705 299";
    // A purity cleared while Teor has the focus zeroes G, F and the total; Ouro Mil stays 299.
    QTest::newRow("teor apagado") << "9 0 9 299 0 225" << teor << "0 0" << false << false << "0 0 0 0 299";
    // Price typed with Ouro Mil 300 left as typed: T = 240 / 300 x 100 = 80, F 8, total 240 x 10.
    QTest::newRow("grama com mil digitado") << "10 0 10 300 0 240" << grama << "300 0" << false << false
                                            << "80 240 8 2400 300";
    // A purity already left (teorSaida 75) stands over the one worked from G; F 7,5, total still
    // 2400.
    QTest::newRow("grama com teor já deixado") << "10 0 10 300 75 240" << grama << "300 75" << false << false
                                               << "75 240 7.5 2400 300";
    // No Ouro Mil but a purity left: Ouro Mil is worked back, 240 / 0,80 = 300.
    QTest::newRow("grama sem mil digitado") << "10 0 10 0 80 240" << grama << "0 80" << false << false
                                            << "80 240 8 2400 300";
    // Nothing to divide by: no purity to show, nothing fails, and the price typed still pays.
    QTest::newRow("caso 2, mil 0") << "10 0 10 0 0 240" << grama << "300 0" << false << false << "0 240 0 2400 0";
    QTest::newRow("caso 3, mil 0") << "10 0 10 0 0 240" << grama << "0 0" << false << false << "0 240 0 2400 0";
    // The purity shown was cleared as the empty price was entered: the one typed before stands.
    QTest::newRow("caso 3, teor deixado") << "10 0 10 0 0 240" << grama << "0 5" << false << false
                                          << "5 240 0.5 2400 4800";
    // A price cleared while Grama has the focus zeroes T, F and the total; Ouro Mil stays 300.
    QTest::newRow("grama apagada") << "10 0 10 300 80 0" << grama << "300 0" << false << false
                                   << "0 0 0 0 300";
    // Nothing weighed: the typed purity and price are dropped and every derived value is 0.
    QTest::newRow("nada pesado") << "0 0 0 300 80 240" << grama << "0 0" << false << false << "0 0 0 0 300";
}

void TstCalculoAnalise::calculatudo() {
    QFETCH(QString, entrada);
    QFETCH(int, focado);
    QFETCH(QString, saidas);
    QFETCH(bool, trucG);
    QFETCH(bool, trucF);
    QFETCH(QString, esperado);
    const QStringList e = entrada.split(u' ');
    const QStringList s = saidas.split(u' ');
    const QStringList x = esperado.split(u' ');

    FluxoAnalise f;
    f.config.trucVlrGr = trucG;
    f.config.trucFino = trucF;
    f.v.pesoSolido = D(e[0]);
    f.v.pesoLiquido = D(e[1]);
    f.v.pesoReal = D(e[2]);
    f.v.ouroMil = D(e[3]);
    f.v.teor = D(e[4]);
    f.v.grama = D(e[5]);
    f.ouroMilSaida = D(s[0]);
    f.teorSaida = D(s[1]);
    // The second argument is the purity range warning, on here; the total is worked separately by
    // calculatotalapagar.
    const RespostaAnalise r = f.calculatudo(CampoAnalise(focado), true);
    f.calculatotalapagar();
    QVERIFY(r.mensagem.isEmpty());
    QCOMPARE(f.v.teor, D(x[0]));
    QCOMPARE(f.v.grama, D(x[1]));
    QCOMPARE(f.v.fino, D(x[2]));
    QCOMPARE(f.v.total, D(x[3]));
    QCOMPARE(f.v.ouroMil, D(x[4]));
}

void TstCalculoAnalise::faixaDoTeor_data() {
    QTest::addColumn<QString>("liquido"); // S = 10, constants 100 and 0: T = L x 10
    QTest::addColumn<bool>("aviso");
    QTest::addColumn<bool>("recusa");
    // With aviso on, 30 and 100 are inside the range, so the range is inclusive at both ends.
    QTest::newRow("30 passa") << "3" << true << false;
    QTest::newRow("100 passa") << "10" << true << false;
    // Just outside on either side, with aviso on, the whole screen is refused.
    QTest::newRow("29,99 avisa") << "2.999" << true << true;
    QTest::newRow("100,0001 avisa") << "10.00001" << true << true;
    // With aviso off, the same 29,99 is kept as the purity, with no refusal.
    QTest::newRow("29,99 sem aviso") << "2.999" << false << false;
}

void TstCalculoAnalise::faixaDoTeor() {
    QFETCH(QString, liquido);
    QFETCH(bool, aviso);
    QFETCH(bool, recusa);
    FluxoAnalise f;
    f.config.parametro1 = Decimal(100);
    f.config.parametro2 = Decimal(0);
    f.v.ouroMil = Decimal(300);
    f.v.pesoSolido = Decimal(10);
    f.v.pesoLiquido = D(liquido);
    f.v.pesoReal = Decimal(10);
    // Called as if Enter had been pressed in P. Liquido, the field that brings the purity out.
    const RespostaAnalise r = f.calculatudo(CampoAnalise::PesoLiquido, aviso);
    QCOMPARE(r.cancela, recusa);
    if (recusa) {
        QCOMPARE(r.mensagem, QStringLiteral("Material não e considerado ouro."));
        QCOMPARE(r.titulo, QStringLiteral("Atenção"));
        QCOMPARE(r.foco, CampoAnalise::Garimpo);
        QCOMPARE(f.v.pesoSolido, Decimal(0)); // the screen was cleared
    } else {
        QCOMPARE(f.v.teor, D(liquido) * Decimal(10));
    }
}

void TstCalculoAnalise::teorDigitado() {
    // Not weighed in water, purity typed: S = R = 9, M 299, T 75,5.
    FluxoAnalise f;
    f.config.editaTeor = true;
    // Brings the flow to its starting state before the walk; the walks below all start this way.
    f.cancelartudo();
    const RespostaAnalise r = anda(f, u"G;N;M=299;S=9;L=0;T=75.5"_s);
    QVERIFY(r.grava);
    // Not weighed in water (L 0), P. Real takes P. Solido's 9 without being typed.
    QCOMPARE(f.v.pesoReal, Decimal(9));
    QCOMPARE(f.v.grama, D(u"225.745"_s));
    QCOMPARE(f.v.total, D(u"2031.705"_s));
}

void TstCalculoAnalise::walk_data() {
    QTest::addColumn<QString>("passos");
    QTest::addColumn<QString>("config"); // letters: t EDITATEOR, g EDITAGRAMA, c UtilizaCotacao, h price of today
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<int>("foco");
    QTest::addColumn<QString>("abertos");
    QTest::addColumn<bool>("grava");

    using C = CampoAnalise;
    const QString atencaoMil = u"Preço informado para o mil não e válido !"_s;
    // T is among the open fields in every row of this table, whatever the switches.
    QTest::newRow("garimpo") << "G" << "" << "" << int(C::Nome) << "T" << false;
    QTest::newRow("nome abre o mil") << "G;N" << "" << "" << int(C::OuroMil) << "MT" << false;
    // Ouro Mil 0 is refused, unless the price per gram can be typed (g), in which case the walk
    // goes on to P. Solido.
    QTest::newRow("mil 0") << "G;N;M=0" << "" << atencaoMil << int(C::OuroMil) << "MT" << false;
    QTest::newRow("mil 0 com grama editável") << "G;N;M=0" << "g" << "" << int(C::PesoSolido) << "ST" << false;
    // Only with both c and h is Ouro Mil above the day's 350 refused; equal passes, as does a
    // price from another day or no use of the price.
    QTest::newRow("mil acima da cotação do dia")
        << "G;N;M=350.01" << "ch" << u"Valor do Ouro Mil maior que o valor da contação!"_s << int(C::OuroMil) << "MT"
        << false;
    QTest::newRow("mil acima da cotação de outro dia") << "G;N;M=350.01" << "c" << "" << int(C::PesoSolido) << "ST"
                                                      << false;
    QTest::newRow("mil acima, sem cotação") << "G;N;M=350.01" << "h" << "" << int(C::PesoSolido) << "ST" << false;
    QTest::newRow("mil igual à cotação") << "G;N;M=350" << "ch" << "" << int(C::PesoSolido) << "ST" << false;
    QTest::newRow("sólido 0") << "G;N;M=300;S=0" << "" << u"Peso solido informado não e válido !"_s
                              << int(C::PesoSolido) << "ST" << false;
    QTest::newRow("sólido") << "G;N;M=300;S=10" << "" << "" << int(C::PesoLiquido) << "LT" << false;
    // L 0 sends the focus to Teor when it is editable, otherwise to Grama, which opens; a negative
    // L goes the same way as 0.
    QTest::newRow("líquido 0, teor editável") << "G;N;M=300;S=10;L=0" << "t" << "" << int(C::Teor) << "T" << false;
    QTest::newRow("líquido 0, teor fechado") << "G;N;M=300;S=10;L=0" << "" << "" << int(C::Grama) << "TP" << false;
    QTest::newRow("líquido negativo") << "G;N;M=300;S=10;L=-1" << "t" << "" << int(C::Teor) << "T" << false;
    QTest::newRow("líquido") << "G;N;M=300;S=10;L=9.48" << "" << "" << int(C::PesoReal) << "RT" << false;
    // Not gold: the focus goes back to Garimpo and only T stays open, as after cancelling.
    QTest::newRow("líquido não é ouro") << "G;N;M=300;S=10;L=8" << "" << u"Material não e considerado ouro."_s
                                        << int(C::Garimpo) << "T" << false;
    // P. Real above P. Solido, or 0, is refused and keeps the focus; equal to it saves.
    QTest::newRow("real maior") << "G;N;M=300;S=10;L=9.48;R=10.01" << ""
                                << u"Peso real não pode ser maior que o peso sólido !"_s << int(C::PesoReal) << "RT"
                                << false;
    QTest::newRow("real 0") << "G;N;M=300;S=10;L=9.48;R=0" << ""
                            << u"Peso real não pode ser igual a 0 ou negativo !"_s << int(C::PesoReal) << "RT" << false;
    QTest::newRow("real grava") << "G;N;M=300;S=10;L=9.48;R=10" << "" << "" << int(C::Nenhum) << "RT" << true;
    // With g, Enter in P. Real with nothing typed opens Grama instead of saving.
    QTest::newRow("real abre a grama") << "G;N;M=300;S=10;L=9.48;R" << "g" << "" << int(C::Grama) << "RTP" << false;
    // A price 0 is refused; the same Enter with 240 saves.
    QTest::newRow("grama 0") << "G;N;M=300;S=10;L=0;P=0" << "" << u"Preço da grama não pode ser igual a 0 ou negativo  !"_s
                             << int(C::Grama) << "TP" << false;
    QTest::newRow("grama grava") << "G;N;M=300;S=10;L=0;P=240" << "" << "" << int(C::Nenhum) << "TP" << true;
    QTest::newRow("teor 0") << "G;N;M=300;S=10;L=0;T=0" << "t" << u"Teor não pode ser igual a 0 ou negativo  !"_s
                            << int(C::Teor) << "T" << false;
    QTest::newRow("teor abre a grama") << "G;N;M=300;S=10;L=0;T=80" << "tg" << "" << int(C::Grama) << "TP" << false;
    // Esc steps back one field along the walk; in Garimpo and in Teor it answers Nenhum.
    QTest::newRow("esc no garimpo") << "!G" << "" << "" << int(C::Nenhum) << "T" << false;
    QTest::newRow("esc no nome") << "G;!N" << "" << "" << int(C::Garimpo) << "T" << false;
    QTest::newRow("esc no mil") << "G;N;!M" << "" << "" << int(C::Nome) << "T" << false;
    QTest::newRow("esc no sólido") << "G;N;M=300;!S" << "" << "" << int(C::OuroMil) << "MT" << false;
    QTest::newRow("esc no líquido") << "G;N;M=300;S=10;!L" << "" << "" << int(C::PesoSolido) << "ST" << false;
    QTest::newRow("esc no real") << "G;N;M=300;S=10;L=9.48;!R" << "" << "" << int(C::PesoLiquido) << "LT" << false;
    // Esc in Grama goes back to P. Liquido, the field that opened it.
    QTest::newRow("esc na grama") << "G;N;M=300;S=10;L=0;!P" << "" << "" << int(C::PesoLiquido) << "LT" << false;
    QTest::newRow("esc no teor") << "G;N;M=300;S=10;L=0;!T" << "t" << "" << int(C::Nenhum) << "T" << false;
}

void TstCalculoAnalise::walk() {
    QFETCH(QString, passos);
    QFETCH(QString, config);
    QFETCH(QString, mensagem);
    QFETCH(int, foco);
    QFETCH(QString, abertos);
    QFETCH(bool, grava);

    FluxoAnalise f;
    f.config.editaTeor = config.contains(u't');
    f.config.editaGramaFundido = config.contains(u'g');
    f.config.utilizaCotacao = config.contains(u'c');
    // The day's Ouro Mil price; rows with h date it today, the others yesterday.
    f.config.precoMilPadrao = Decimal(350);
    f.config.dataLancamento = Hoje;
    f.config.dataMilPadrao = config.contains(u'h') ? Hoje : Hoje.addDays(-1);
    f.cancelartudo();
    // With the price dated today, cancelartudo already puts it into Ouro Mil before any key.
    if (config.contains(u'h'))
        QCOMPARE(f.v.ouroMil, Decimal(350));
    const RespostaAnalise r = anda(f, passos);
    QCOMPARE(r.mensagem, mensagem);
    // A caption comes with a message and only then: "Atenção" for every refusal.
    QCOMPARE(r.titulo, mensagem.isEmpty() ? QString() : QStringLiteral("Atenção"));
    QCOMPARE(int(r.foco), foco);
    QCOMPARE(::abertos(f), abertos);
    QCOMPARE(r.grava, grava);
}

void TstCalculoAnalise::cancelartudoOfereceCotacaoDoDia() {
    FluxoAnalise f;
    f.config.precoMilPadrao = D(u"301.5"_s);
    f.config.dataLancamento = Hoje;
    f.config.dataMilPadrao = Hoje;
    anda(f, u"G;N;M=300;S=10;L=9.48"_s);
    // Set by hand so the check below shows cancelartudo clears it as well.
    f.ouroMilSaida = Decimal(300);
    // Cancelling clears the weights, clears ouroMilSaida, puts the focus on Garimpo and offers the
    // day's 301,5 as Ouro Mil.
    const RespostaAnalise r = f.cancelartudo();
    QCOMPARE(r.foco, CampoAnalise::Garimpo);
    QCOMPARE(f.v.ouroMil, D(u"301.5"_s));
    QCOMPARE(f.v.pesoSolido, Decimal(0));
    QCOMPARE(f.ouroMilSaida, Decimal(0));
    QCOMPARE(::abertos(f), QStringLiteral("T"));
    // The price dated yesterday is not offered: Ouro Mil goes to 0.
    f.config.dataMilPadrao = Hoje.addDays(-1);
    f.cancelartudo();
    QCOMPARE(f.v.ouroMil, Decimal(0));
}

void TstCalculoAnalise::gramaArredondadaAoEntrar() {
    // Weighed, Ouro Mil 300: G 297,970176 is edited as 297,97 and the amount follows it.
    FluxoAnalise f;
    f.config.editaGramaFundido = true;
    f.cancelartudo();
    anda(f, u"G;N;M=300;S=10;L=9.48;R"_s);
    // Entering the field rounds G to two places and reworks the total from it: 297,97 x 10 =
    // 2979,7.
    f.entrou(CampoAnalise::Grama);
    QCOMPARE(f.v.grama, D(u"297.97"_s));
    QCOMPARE(f.v.total, D(u"2979.7"_s));
}

// With the price per gram open for typing, the price typed is the one the Enter checks, the
// amount pays and the save stores, whatever Ouro Mil holds: entering the empty price clears the
// purity shown, and the purity typed before it comes back with the price.
void TstCalculoAnalise::gramaDigitadaEPaga_data() {
    QTest::addColumn<QString>("passos");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("esperado"); // T F G total M
    // S 5 with the purity typed 80 and price 250: F 4, total 250 x 5, and Ouro Mil worked back,
    // 250 / 0,80 = 312,5.
    QTest::newRow("mil 0, teor 80") << "G;N;M=0;S=5;L=0;T=80;P=250" << "tg" << "80 4 250 1250 312.5";
    QTest::newRow("mil 300, teor 80") << "G;N;M=300;S=5;L=0;T=80;P=250" << "tg" << "80 4 250 1250 300";
    // No purity typed: T and F stay 0 and so does Ouro Mil, yet the total 250 x 5 is paid.
    QTest::newRow("mil 0, sem teor") << "G;N;M=0;S=5;L=0;P=250" << "g" << "0 0 250 1250 0";
    // Weighed with Ouro Mil 0: the purity comes from the weights and the total is the typed 250 x
    // R 10.
    QTest::newRow("mil 0, pesado") << "G;N;M=0;S=10;L=9.48;R;P=250" << "g" << "99.323392 9.9323392 250 2500 0";
}

void TstCalculoAnalise::gramaDigitadaEPaga() {
    QFETCH(QString, passos);
    QFETCH(QString, config);
    QFETCH(QString, esperado);
    const QStringList x = esperado.split(u' ');
    FluxoAnalise f;
    f.config.editaTeor = config.contains(u't');
    f.config.editaGramaFundido = config.contains(u'g');
    f.cancelartudo();
    const RespostaAnalise r = anda(f, passos);
    QCOMPARE(r.mensagem, QString());
    QVERIFY(r.grava);
    QCOMPARE(f.v.teor, D(x[0]));
    QCOMPARE(f.v.fino, D(x[1]));
    QCOMPARE(f.v.grama, D(x[2]));
    QCOMPARE(f.v.total, D(x[3]));
    QCOMPARE(f.v.ouroMil, D(x[4]));
}

void TstCalculoAnalise::saidas() {
    FluxoAnalise f;
    f.cancelartudo();
    anda(f, u"G;N;M=300;S=10;L=9.48"_s);
    // Leaving Ouro Mil for P. Solido recorded the 300 it held.
    QCOMPARE(f.ouroMilSaida, Decimal(300));
    f.v.pesoReal = Decimal(11);
    // Leaving P. Real with 11 over P. Solido's 10 is refused and keeps the focus there.
    RespostaAnalise r = f.saiu(CampoAnalise::PesoReal, CampoAnalise::Nenhum);
    QCOMPARE(r.mensagem, QStringLiteral("Peso real não pode ser maior que o peso sólido !"));
    QCOMPARE(r.foco, CampoAnalise::PesoReal);
    // Esc closes P. Real first: leaving it then is not refused.
    f.esc(CampoAnalise::PesoReal);
    QVERIFY(f.saiu(CampoAnalise::PesoReal, CampoAnalise::PesoLiquido).mensagem.isEmpty());

    f.v.pesoSolido = Decimal(0);
    // With P. Solido 0, moving forward to P. Liquido is refused; moving back to Ouro Mil is not.
    QCOMPARE(f.saiu(CampoAnalise::PesoSolido, CampoAnalise::PesoLiquido).foco, CampoAnalise::PesoSolido);
    QCOMPARE(f.saiu(CampoAnalise::PesoSolido, CampoAnalise::OuroMil).foco, CampoAnalise::Nenhum);

    f.v.teor = Decimal(80);
    f.v.grama = Decimal(240);
    f.v.pesoReal = Decimal(2);
    // Leaving Teor records the purity as teorSaida and reworks the total, 240 x P. Real 2 = 480.
    f.saiu(CampoAnalise::Teor, CampoAnalise::Grama);
    QCOMPARE(f.teorSaida, Decimal(80));
    QCOMPARE(f.v.total, Decimal(480));
}

QTEST_GUILESS_MAIN(TstCalculoAnalise)
#include "tst_calculoanalise.moc"
