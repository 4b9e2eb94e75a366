// Start of the program: settings, the database, then the main window.

#include "core/configuracao.h"
#include "core/db/database.h"
#include "core/mensagens.h"
#include "core/ui/mensagensqt.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarvoPDV"));

    MensagensQt caixas;
    MensagensInstaladas instaladas(caixas);

    // An optional first argument names an alternative installation file in the program folder.
    QString nomeConfiguracao = QStringLiteral("ConfLocais");
    const QStringList args = QApplication::arguments();
    const QString pasta = QApplication::applicationDirPath() + '/';
    if (args.size() > 1 && !args.at(1).startsWith('-') && QFile::exists(pasta + args.at(1) + ".ini"))
        nomeConfiguracao = args.at(1);

    const Configuracao configuracao(pasta, nomeConfiguracao);
    const ConfiguracaoBanco banco = LeConfiguracaoBanco(configuracao);

    db::Connection con;
    try {
        AbreBancoConfigurado(con, banco);
    } catch (const db::Error& e) {
        mensagens().mostra(Mensagens::Icone::Erro, e.message(), QStringLiteral("Erro"));
        return 1;
    }

    QMainWindow janela;
    janela.setWindowTitle(QStringLiteral("TarvoPDV"));
    auto* central = new QWidget(&janela);
    auto* layout = new QVBoxLayout(central);
    const QString onde = banco.embutido
                             ? QStringLiteral("Banco de dados local: %1").arg(banco.params.database)
                             : QStringLiteral("Servidor %1:%2 - %3")
                                   .arg(banco.params.host)
                                   .arg(banco.params.port)
                                   .arg(banco.params.database);
    auto* rotulo = new QLabel(onde, central);
    rotulo->setObjectName(QStringLiteral("lbBanco"));
    layout->addWidget(rotulo);
    janela.setCentralWidget(central);
    janela.resize(640, 200);
    janela.show();
    return app.exec();
}
