#include "app/main.h"

#include <cstdio>
#include <functional>
#include <utility>

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include "app/presentation/demarrage/demarrage_application.h"
#include "platform/state/tache_detachee.h"

namespace
{

// Runs its action once, just after the window has drawn its first frame (the update that paints it
// and its children), or after a short delay if the window draws none (shown minimised, say).
class ApresPremiereImage final : public QObject
{
public:
    ApresPremiereImage(QWidget& fenetre, std::function<void()> action)
        : m_action(std::move(action))
    {
        fenetre.installEventFilter(this);
        QTimer::singleShot(delaiMaxMs, this, &ApresPremiereImage::lancer);
    }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() == QEvent::UpdateRequest) {
            objet->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &ApresPremiereImage::lancer, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static constexpr int delaiMaxMs = 500;

    void lancer()
    {
        if (!m_action)
            return;
        const std::function<void()> action = std::exchange(m_action, nullptr);
        action();
    }

    std::function<void()> m_action;
};

} // namespace

bool installerTraductionsQt()
{
    const QString dossier = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* traducteur = new QTranslator(QCoreApplication::instance());
    // "qt" names the catalogue that pulls in those of each Qt module.
    if (!traducteur->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qt"),
                          QStringLiteral("_"), dossier)) {
        qWarning().noquote() << "Traductions de Qt introuvables dans" << dossier;
        delete traducteur;
        return false;
    }
    QCoreApplication::installTranslator(traducteur);
    return true;
}

int lancerTalvo(QWidget& fenetre, const QStringList& argumentsEntree)
{
    return lancerTalvo(fenetre, argumentsEntree, OptionsDemarrage::depuisEnvironnement());
}

int lancerTalvo(QWidget& fenetre, const QStringList& argumentsEntree, OptionsDemarrage options)
{
    Q_UNUSED(argumentsEntree);
    options.fenetreHote = &fenetre;
    DemarrageApplication demarrage(std::move(options));
    try {
        demarrage.ouvrir();
    } catch (const std::exception& e) {
        qWarning().noquote() << "Démarrage : première vue impossible :" << e.what();
        std::fputs("Failed to create view controller.\n", stderr);
        std::fflush(stderr);
        return 1;
    }
    // Nothing but the start-up screen before the first frame: Qt's texts, the backend, the kit and the root
    // view after.
    const ApresPremiereImage premiereImage(fenetre, [&demarrage, &fenetre] {
        installerTraductionsQt();
        lancerDetache(demarrage.demarrer(), &fenetre);
    });
    return QApplication::exec();
}
