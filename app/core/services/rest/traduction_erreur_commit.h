#pragma once

#include <QString>

class ErreurCommitRest;
class ErreurFonctionServeur;

// The user's error for a failed commit or read of the numbered creation and the repayments; the
// network case gets reseauAvertissement, the conflict case messageConflit.
ErreurFonctionServeur traduireErreurCommit(const ErreurCommitRest& erreur,
                                           const QString& messageConflit,
                                           const QString& avertissementReseau);
