#pragma once
// Tfrelcontalancdata ("Lançamentos por Data"): prints the postings whose typing date differs from,
// or lies before or after, their posting date over a range of typing dates, optionally for one
// client, one user and one kind of account. Modal, from the main window's "Lançamentos x Data"
// (actK006). The query is LancamentosPorData's (lancamentosdata.h).

#include "accounts/lancamentosdata.h"
#include "core/memdataset.h"
#include "core/ui/paginakit.h"

#include <QDialog>
#include <functional>

class EditData;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// What the report prints besides the rows: the filter texts as shown.
struct OpcoesLancamentosData {
    QString dataIni, dataFin, usuario, tipoData, tipoLanc;
    bool editar = false;   // "Editar": the layout editor
    bool whatsApp = false; // "Enviar WhatsApp?"
};

// Prints "rellancdata.lrf" from `linhas`. No rows (and not the editor): the warning "Não existem
// dados filtrados para emitir relatório" and false. With WhatsApp (not the editor) the PDF
// "REL_LANC_DATA_DIFERENTE..." of the PDF folder is handed to `enviaWhatsApp`. `arquivoPdf`
// (tests) writes that file and shows nothing. Report errors reach the caller.
bool ImprimeLancamentosData(const MemDataSet& linhas, const OpcoesLancamentosData& o,
                            const std::function<void(const QString& pdf)>& enviaWhatsApp = {},
                            const QString& arquivoPdf = {});

class Tfrelcontalancdata : public PaginaAbrivel<QDialog> {
    Q_OBJECT
public:
    explicit Tfrelcontalancdata(QWidget* parent = nullptr);

    MemDataSet qrlancamentos;
    QLineEdit* ecod = nullptr;
    QLineEdit* edNome = nullptr;
    EditData* dtinicio = nullptr;
    EditData* dtfinal = nullptr;
    QComboBox* combo_tipo_data = nullptr;
    QComboBox* cbusuario = nullptr;
    QComboBox* cbtipolancamento = nullptr;
    QCheckBox* chkWhatsApp = nullptr;
    QPushButton* BREIMPRIMIR = nullptr;
    QPushButton* beditar = nullptr;
    QPushButton* BSAIR = nullptr;

    // The filter the controls describe.
    FiltroLancamentosData filtro() const;
    // "&Imprimir" (editar false) and "Editar" (true).
    void BREIMPRIMIRClick(bool editar);
    // The client lookup of the code field (leaving it, or Enter).
    void LocalizaCliente();
    std::function<void(const QString& pdf)> enviaWhatsApp;

protected:
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool buscaCliente_ = false;
};

// Plugs the window into the main window's "Lançamentos x Data" (actK006).
void RegistraTelaLancamentosData();
