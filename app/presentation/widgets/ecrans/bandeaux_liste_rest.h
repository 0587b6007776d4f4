#pragma once

#include <QWidget>

#include "app/core/services/rest/etat_listes_rest.h"

class QLabel;

// A light grey band over a list: the last read error in red, then the ceiling line; hidden when empty.
class BandeauListeBase : public QWidget
{
public:
    explicit BandeauListeBase(QWidget* parent = nullptr);

protected:
    void afficher(const std::optional<QString>& erreur, const std::optional<QString>& limite);

    Abonnement m_abonnement;

private:
    QLabel* m_erreur;
    QLabel* m_limite;
};

// The band of a paginated list: its error, and "Affichage limité aux 200 plus récents" at the ceiling.
class BandeauListePaginee : public BandeauListeBase
{
public:
    explicit BandeauListePaginee(const Flux<EtatListePaginee>& etat, QWidget* parent = nullptr);
};

// The band of a refreshable list: its error, and the limit line when more items exist than were read.
class BandeauListeRest : public BandeauListeBase
{
public:
    explicit BandeauListeRest(const Flux<EtatListeRest>& etat, QWidget* parent = nullptr);
};
