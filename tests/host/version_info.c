/* Prints what Windows' Properties > Details shows of a binary, and how many icons
   Explorer finds in it, as Windows' own API reads them:
     torrix-version-info FILE
   Lines: "FileDescription: ...", "FileVersion: ...", "ProductName: ...",
   "ProductVersion: ...", "CompanyName: ...", "Icons: N". */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int wmain (int argc, wchar_t** argv)
{
    if (argc != 2)
    {
        fputs ("usage: torrix-version-info FILE\n", stderr);
        return 2;
    }

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW (argv[1], &ignored);
    void* info = size > 0 ? malloc (size) : NULL;
    if (info != NULL && GetFileVersionInfoW (argv[1], 0, size, info))
    {
        // The strings' language and code page, as the file itself names them.
        struct Translation
        {
            WORD language, codePage;
        }* translation = NULL;
        UINT translationLength = 0;
        unsigned language = 0x0409, codePage = 1200;
        if (VerQueryValueW (info, L"\\VarFileInfo\\Translation", (void**) &translation, &translationLength) &&
            translationLength >= sizeof (*translation))
        {
            language = translation->language;
            codePage = translation->codePage;
        }

        const wchar_t* names[] = { L"FileDescription", L"FileVersion", L"ProductName", L"ProductVersion",
                                   L"CompanyName" };
        for (int i = 0; i < 5; ++i)
        {
            wchar_t key[128];
            swprintf (key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", language, codePage, names[i]);
            wchar_t* value = NULL;
            UINT length = 0;
            if (VerQueryValueW (info, key, (void**) &value, &length) && length > 0)
                wprintf (L"%ls: %ls\n", names[i], value);
        }
    }
    free (info);

    wprintf (L"Icons: %u\n", ExtractIconExW (argv[1], -1, NULL, NULL, 0));
    return 0;
}
