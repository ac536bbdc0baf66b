#pragma once
#include "passgen/PasswordGeneratorError.h"
#include "passgen/RandomSource.h"

#include <QString>

// The one entry through which the application asks for a password: picks the style by its
// type, runs it and turns a refusal into an error of kErrorDomain with the user's message.
class GeneratePassword {
public:
    static const char* const kErrorDomain;

    // Types: 0 random characters, 1 with a sentence as memory aid, 2 pronounceable, 3 a
    // dictionary word, 4 a warped dictionary word. A null punctuation or exclusions string is
    // absent. Answers the password, or a null string with *error filled when given. The memory
    // aid is stored only when the type made one; on failure it is left untouched.
    static QString generatePasswordType(int type, unsigned options, const QString& punctuation,
                                        const QString& exclusions, int length, QString* memoryAid,
                                        PasswordGeneratorError* error);
    // The same with the given random source in place of the platform's.
    static QString generatePasswordType(int type, unsigned options, const QString& punctuation,
                                        const QString& exclusions, int length, QString* memoryAid,
                                        PasswordGeneratorError* error, passgen::RandomSource& source);

    // The lengths the window allows for every type but 0.
    static int maximumMemoryAidPasswordLength() { return 25; }
    static int minimumMemoryAidPasswordLength() { return 4; }

    // The user's message of an error code; codes outside 1 to 17 are "Unknown error".
    static QString messageForCode(int code);
};
