#pragma once

#include <QString>

#include <exception>
#include <string>

namespace pallix {

// Base of every failure the library throws. `description()` is the sentence a
// user sees; `what()` carries the same text for logs and test output.
// `details()` keeps what the sentence sums up (git's own standard error, hints
// and all) for the log and for a details view; empty when there is nothing more.
class Error : public std::exception {
public:
    ~Error() override = default;

    virtual QString description() const = 0;
    virtual QString details() const;

    const char* what() const noexcept override;

    // The sentence for any failure: an Error's description, else what() as text.
    static QString describe(const std::exception& error);

private:
    mutable std::string m_what;
};

}  // namespace pallix
