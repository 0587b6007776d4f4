#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "app/data/models/reference/app_devise.h"
#include "platform/state/vue_observatrice.h"

class QToolButton;
class QVBoxLayout;

// The frame of a screen that reads figures of the active shop: the title bar (with "Actualiser"
// ("actualiser") when asked), the gate (progress while the shop or the rights load, "— Accès restreint —"
// without them), the header built once, the first load after the first frame, then the content: progress
// ("indicateurChargement"), the error ("erreur") with "Réessayer" ("reessayer"), or the screen's figures.
// A load reads the shop's currency, then the screen's data; a load overtaken by a later one is dropped.
// The screen calls demarrer() last in its constructor.
class EcranLectureBoutique : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EcranLectureBoutique)

public:
    ~EcranLectureBoutique() override;

    // relire: "Actualiser" and "Réessayer" read the source again, not a copy kept.
    QCoro::Task<> _charger(bool relire = false);

protected:
    enum class Actualisation { sans, bouton };
    // What a load read, applied to the screen if it still waits for it.
    using Application = std::function<void()>;

    EcranLectureBoutique(Conteneur& conteneur,
                         const QString& titre,
                         QString messageErreur,
                         Actualisation actualisation,
                         QWidget* parent);

    void demarrer();
    // Whether the rights open the screen; none while they load.
    virtual std::optional<bool> acces(Lecteur& l) = 0;
    // Widgets over the content, shown with access (built once).
    virtual void construireEntete(QVBoxLayout* colonne, QWidget* parent);
    // Before each build of the content.
    virtual void actualiserEntete();
    // Reads the screen's data; touches nothing of the screen once it awaits.
    virtual QCoro::Task<Application> lire(QString boutique, bool relire) = 0;
    // After a failed load: what was read is gone.
    virtual void oublier() = 0;
    // The content once loaded.
    virtual void construireContenu(QVBoxLayout* colonne, QWidget* parent) = 0;

    // Builds the content again (a view filter changed).
    void afficherContenu();
    const AppDevise& devise() const { return m_devise; }

private:
    void construire(Lecteur& l);

    QString m_messageErreur;
    AppDevise m_devise;
    bool m_chargement = true;
    std::optional<QString> m_erreur;
    bool m_premierChargementDemande = false;
    int m_compteur = 0;
    QString m_etatPorte;
    QToolButton* m_actualiser = nullptr;
    QVBoxLayout* m_colonne = nullptr;
    QPointer<QWidget> m_porte;
    QPointer<QWidget> m_entete;
    QPointer<QWidget> m_contenu;
};
