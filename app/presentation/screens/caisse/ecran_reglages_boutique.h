#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "app/domain/entities/app_type_compte.h"
#include "platform/state/vue_observatrice.h"
#include "platform/values/valeur.h"

class AppTextField;
class Observation;
class QCheckBox;
class QLabel;
class QVBoxLayout;
struct UtilisateurCloud;

// The frame of a shop settings screen: the settings load once the shop is known; progress while they or
// the rights load (a page shown stays while the rights are read again), "Erreur : " and the failure with
// "Réessayer" ("erreurChargement", "reessayerChargement"), "— Accès restreint —" ("accesRestreint")
// without the screen's right of administration_boutique, else the screen's page. A save runs the
// screen's writes one after the other, then says "Paramètres enregistrés." or "Erreur : " and the
// failure. The screen calls demarrer() last in its constructor.
class EcranReglagesBoutique : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EcranReglagesBoutique)

public:
    ~EcranReglagesBoutique() override;

    bool enregistrementEnCours() const { return m_enregistrement; }

protected:
    // What a load read, applied to the screen.
    using Application = std::function<void()>;
    // The writes of a save.
    using Ecriture = std::function<QCoro::Task<>()>;

    EcranReglagesBoutique(Conteneur& conteneur, QString titre, QString permission, QWidget* parent);

    void demarrer();
    // Reads the settings; touches nothing of the screen once it awaits.
    virtual QCoro::Task<Application> lire(QString boutique) = 0;
    // The page for the rights of one who holds the screen's right; shown again only when it changes.
    virtual void afficherPage(const Carte& permissions, std::optional<AppTypeCompte> type) = 0;
    // Forgets the controls of the page about to be replaced (before the next page is built).
    virtual void oublierPage() = 0;
    // The writes of the form as it stands; none when it is refused (m_erreur says why).
    virtual std::optional<Ecriture> preparerEnregistrement(const QString& boutique,
                                                           const UtilisateurCloud& utilisateur) = 0;
    // Shows the save's state (m_enregistrement, m_erreur, m_succes).
    virtual void actualiserEnregistrement() = 0;

    QCoro::Task<> _enregistrer();
    // A section's title ("titreSection") and note ("noteSection").
    static QLabel* titreSection(const QString& contenu, QWidget* parent);
    static QLabel* note(const QString& contenu, QWidget* parent);
    // The title then the note in the column.
    static void
    ajouterSection(QVBoxLayout* colonne, const QString& titre, const QString& texteNote, QWidget* parent);
    // A control of the page, enabled unless a save runs (actualiserControles).
    void suivreControle(QWidget* controle);
    void actualiserControles();
    // A followed text field ("nom") showing the text of cible and writing every change into it.
    AppTextField* champLie(QString* cible,
                           const QString& nom,
                           const QString& libelle,
                           const QString& indication,
                           QWidget* parent);
    // A followed check box ("nom") showing cible and writing every change into it, then telling
    // reaction when there is one.
    QCheckBox* caseLiee(bool* cible,
                        const QString& nom,
                        const QString& libelle,
                        QWidget* parent,
                        std::function<void(bool)> reaction = {});
    void remplacerCorps(QWidget* corps, const QString& genre);
    const QString& genreCorps() const { return m_genreCorps; }
    const QString& titre() const { return m_titre; }

    bool m_enregistrement = false;
    std::optional<QString> m_erreur;
    std::optional<QString> m_succes;
    // The page's followed controls; the screen forgets them with its page.
    std::vector<QPointer<QWidget>> m_controles;

private:
    void construire(Lecteur& l);
    QCoro::Task<> _charger();
    QWidget* pageErreurChargement();
    QWidget* pageRestreinte();

    QString m_titre;
    QString m_permission;
    bool m_chargement = true;
    bool m_chargeEnCours = false;
    std::optional<QString> m_erreurChargement;
    Observation* m_partie = nullptr;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    QString m_genreCorps;
};
