# cmake -DTTL=.../dsp.ttl -DURI=plugin-uri -DLICENSE=licence-uri -DEMAIL=address -P Lv2Metadata.cmake
#
# Completes the plug-in's description in the Turtle the framework generated: a
# doap:license, and foaf:mbox as a mailto: URI (the framework writes the bare
# address, which Turtle reads as a path relative to the file). Running it twice
# changes nothing more.
if(NOT EXISTS "${TTL}")
    message(WARNING "${TTL} does not exist: the LV2 licence and e-mail were not added")
    return()
endif()

file(READ "${TTL}" turtle)

string(REPLACE "foaf:mbox <${EMAIL}> ;" "foaf:mbox <mailto:${EMAIL}> ;" turtle "${turtle}")

if(NOT turtle MATCHES "doap:license")
    string(REPLACE "<${URI}>\n" "<${URI}>\n\tdoap:license <${LICENSE}> ;\n" turtle "${turtle}")
endif()

if(NOT turtle MATCHES "doap:license <${LICENSE}>" OR NOT turtle MATCHES "mailto:")
    message(FATAL_ERROR "${TTL}: the plug-in's description has an unexpected form; licence or e-mail not added")
endif()

file(WRITE "${TTL}" "${turtle}")
