#pragma once
// The arithmetic and the keyboard walk of the assay screen, without widgets.
//
// FluxoAnalise holds the screen's values (exact Decimals), which fields are open for typing and
// the two remembered values, and answers what each key does: the form passes the field that has
// the focus and applies the answer (message, next field, save, clear). The form keeps its fields
// in step with the values after every answer; a value typed by the user goes into the values
// before the change handler runs.
//
// Arithmetic: products are exact, quotients are taken by Decimal::divide at Casas::Trabalho
// places; nothing is rounded here (the save rounds each stored value to its column, the fields
// round only for display).

#include "core/decimal.h"

#include <QDate>
#include <QString>

// The fields of the walk, in the screen's order.
enum class CampoAnalise { Nenhum, Garimpo, Nome, OuroMil, PesoSolido, PesoLiquido, PesoReal, Teor, Grama };

struct ValoresAnalise {
    Decimal ouroMil;     // M: price of one gram of fine gold
    Decimal pesoSolido;  // S: weight in air
    Decimal pesoLiquido; // L: weight in water (0: not weighed in water)
    Decimal pesoReal;    // R: weight paid for
    Decimal teor;        // T: purity in percent
    Decimal grama;       // G: price per gram of the parcel
    Decimal fino;        // F: fine gold shown (S x T / 100)
    Decimal total;       // amount to pay, G x R, unrounded
};

// The switches the walk reads: company parameters and session values, refreshed by the form
// before each key.
struct ConfigAnalise {
    Decimal parametro1 = Decimal::fromString(u"2307.454");
    Decimal parametro2 = Decimal::fromString(u"2088.143");
    bool trucVlrGr = false;          // AnlzTrucVlrGr "S": price per gram to its integer part
    bool trucFino = false;           // AnlzTrucFino "S": fine gold cut to one decimal
    bool utilizaCotacao = false;     // UtilizaCotacaoAnalize "S"
    bool editaTeor = false;          // EDITATEORANALIZE "S"
    bool editaGramaFundido = false;  // EDITAGRAMAFUNDIDOANALIZE "S"
    Decimal precoMilPadrao;          // PrecoMilPadrao
    QDate dataMilPadrao;             // DataMilPadrao
    QDate dataLancamento;            // DataLancamento
};

// Which fields take typing (the others are read-only).
struct EditaveisAnalise {
    bool ouroMil = false;
    bool pesoSolido = false;
    bool pesoLiquido = false;
    bool pesoReal = false;
    bool teor = true;
    bool grama = false;
    bool operator==(const EditaveisAnalise&) const = default;
};

// What the form does after a key or a change.
struct RespostaAnalise {
    QString mensagem; // a warning to show (empty: none)
    QString titulo;   // its caption
    CampoAnalise foco = CampoAnalise::Nenhum; // the field to focus (Nenhum: leave it)
    bool grava = false;    // save the assay (bGravarClick)
    bool cancela = false;  // clear the screen (cancelartudo), after the message
};

namespace textosanalise {
inline const QString Atencao = QStringLiteral("Atenção");
inline const QString NaoOuro = QStringLiteral("Material não e considerado ouro.");
inline const QString MilInvalido = QStringLiteral("Preço informado para o mil não e válido !");
inline const QString MilAcimaCotacao = QStringLiteral("Valor do Ouro Mil maior que o valor da contação!");
inline const QString SolidoInvalido = QStringLiteral("Peso solido informado não e válido !");
inline const QString RealMaiorSolido = QStringLiteral("Peso real não pode ser maior que o peso sólido !");
inline const QString RealZero = QStringLiteral("Peso real não pode ser igual a 0 ou negativo !");
inline const QString GramaZero = QStringLiteral("Preço da grama não pode ser igual a 0 ou negativo  !");
inline const QString TeorZero = QStringLiteral("Teor não pode ser igual a 0 ou negativo  !");
} // namespace textosanalise

class FluxoAnalise {
public:
    ValoresAnalise v;
    EditaveisAnalise editaveis;
    ConfigAnalise config;
    Decimal ouroMilSaida; // M when the operator last left Ouro Mil
    Decimal teorSaida;    // T when the operator last left Teor

    // Purity and its companions by the first case that applies (see the .cpp). With `aviso`, a
    // weighed purity below 30 or above 100 answers "Material não e considerado ouro." and a clear.
    RespostaAnalise calculatudo(CampoAnalise focado, bool aviso);
    // Amount to pay: G x R when both are above 0, else 0 (unrounded).
    void calculatotalapagar();
    // Back to the empty screen (values, flags and remembered values), with the day's buying price
    // offered in Ouro Mil when it was set for the posting date. Answers the focus on Garimpo.
    RespostaAnalise cancelartudo();

    // Enter and Esc in the focused field.
    RespostaAnalise enter(CampoAnalise focado);
    RespostaAnalise esc(CampoAnalise focado);

    // The user changed the value of `campo` (already in v) while it has the focus.
    RespostaAnalise alterado(CampoAnalise campo);
    // Focus entering a field (the price per gram is then rounded to its two stored decimals).
    void entrou(CampoAnalise campo);
    // Focus leaving `campo` for `destino` (Nenhum: outside the walk's fields): stores the
    // remembered values and answers where the focus must go back to, if anywhere.
    RespostaAnalise saiu(CampoAnalise campo, CampoAnalise destino);

    bool editavel(CampoAnalise campo) const;

private:
    void defineEditavel(CampoAnalise campo, bool sim);
    void aplicaTruncamento();
};

// x / 100, exact.
Decimal Centesimo(const Decimal& x);
