#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/caisse/app_session_caisse.h"
#include "app/presentation/widgets/ecrans/ecran_liste_employes.h"
#include "app/presentation/widgets/ecrans/suivi_liste_paginee.h"
#include "platform/values/nombre.h"

template <typename T> class ModeleListe;
class MessageRechercheLimitee;
class QLabel;
class QVBoxLayout;
class VueListeCartes;

// The shop's closed cash sessions of a period ("Historique des sessions de caisse"), latest closing
// first, page by page; needs voir_historique_sessions_caisse ("— Accès restreint —" and no read
// without it). The collaborator picker only with voir_sessions_tous_employes, otherwise the user's own
// sessions. A row ("ligneSession") opens /sessions-caisse/<id> with the session.
class HistoriqueSessionsCaisseScreen final : public EcranListeEmployes
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoriqueSessionsCaisseScreen)

public:
    explicit HistoriqueSessionsCaisseScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~HistoriqueSessionsCaisseScreen() override;

    // The sessions shown, after filtering.
    const QList<AppSessionCaisse>& sessionsAffichees() const { return m_affichees; }
    QDateTime debutPeriode() const { return m_debut; }
    QDateTime finPeriode() const { return m_fin; }

private:
    void construire(Lecteur& l) override;
    void oublierListe() override;
    void installerListe(const QString& boutiqueId, const std::optional<QString>& filtre);
    void fermerListe();
    QWidget* corpsListe(bool choixEmploye);
    void afficherSessions();
    QList<AppSessionCaisse> filtrer(const QList<AppSessionCaisse>& recues) const;
    QWidget* ligneSession(const AppSessionCaisse& session, QWidget* parent);
    QCoro::Task<> _chargerNoms(QString boutiqueId);

    QDateTime m_debut;
    QDateTime m_fin;
    QHash<QString, QString> m_noms;
    bool m_nomsCharges = false;
    bool m_nomsEnCours = false;
    Nombre m_seuil = Nombre(0);

    SuiviListePaginee<AppSessionCaisse> m_suiviListe;
    QList<AppSessionCaisse> m_affichees;

    bool m_voirAttendu = false;

    ModeleListe<AppSessionCaisse>* m_modele = nullptr;
    QPointer<VueListeCartes> m_vue;
    QPointer<QLabel> m_vide;
    QPointer<MessageRechercheLimitee> m_limite;
};
