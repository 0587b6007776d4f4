#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include "app/presentation/widgets/ecrans/bandeaux_liste_rest.h"
#include "app/presentation/widgets/ecrans/message_recherche_limitee.h"
#include "platform/state/vue_observatrice.h"

class Observation;
class QHBoxLayout;
class QVBoxLayout;

// The frame of a screen over a paginated list of the active shop whose rows are employees': the title
// bar (where the list's refresh button goes), a body by kind ("chargement", "restreint", "erreur",
// "liste|tous" or "liste|soi"), and the user's id and rights: one who sees every employee's rows chooses
// one ("selecteurEmploye"), others see their own. The screen calls demarrer() last in its constructor.
class EcranListeEmployes : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EcranListeEmployes)

public:
    ~EcranListeEmployes() override;

protected:
    EcranListeEmployes(Conteneur& conteneur, const QString& titre, QWidget* parent);

    void demarrer();
    virtual void construire(Lecteur& l) = 0;
    // The list body's parts, about to go with it.
    virtual void oublierListe() = 0;

    // Puts corps in place of the body, of that kind.
    void remplacerCorps(QWidget* corps, QString genre);
    // The read's error ("nomErreur") while nothing was received, else the list body corpsListe builds, once
    // per choice of employees; false while the error shows.
    bool afficherListeOuErreur(const std::optional<QString>& erreurLecture,
                               bool recues,
                               const QString& nomErreur,
                               const std::function<QWidget*()>& corpsListe);
    // A list body's column.
    static QVBoxLayout* colonneListe(QWidget* corps);
    // The chosen employee's picker ("selecteurEmploye").
    QWidget* selecteurEmploye(QWidget* parent);
    // The list's band and "Recherche limitée…" ("nomLimite") in the column.
    template <typename T>
    MessageRechercheLimitee* ajouterEtatListe(QVBoxLayout* colonne,
                                              const std::shared_ptr<ListeRestPaginee<T>>& liste,
                                              const QString& nomLimite,
                                              QWidget* corps)
    {
        ajouterBandeau(colonne, new BandeauListePaginee(liste->etat().flux(), corps));
        auto* limite = new MessageRechercheLimitee(liste, 0, corps);
        limite->setObjectName(nomLimite);
        ajouterBandeau(colonne, limite);
        return limite;
    }
    // The author whose rows show: the chosen employee (none: all) or the user.
    std::optional<QString> auteurAffiche() const;

    QHBoxLayout* m_barre = nullptr;
    Observation* m_partie = nullptr;
    QString m_genreCorps;
    QString m_uid;
    bool m_tousEmployes = false;
    std::optional<QString> m_employe;

private:
    static void ajouterBandeau(QVBoxLayout* colonne, QWidget* bandeau);

    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
};
