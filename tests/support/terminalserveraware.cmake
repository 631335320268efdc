# cmake -DPROGRAM=FILE.exe -P terminalserveraware.cmake: fails unless the Windows program's header
# marks it as aware of Remote Desktop hosts (IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE).

# The little-endian number of size bytes at offset in the hexadecimal text of a file.
function(read_number hex offset size out)
    set(value 0)
    math(EXPR last "${offset} + ${size} - 1")
    foreach(at RANGE ${last} ${offset} -1)
        math(EXPR position "${at} * 2")
        string(SUBSTRING "${hex}" ${position} 2 byte)
        math(EXPR value "${value} * 256 + 0x${byte}")
    endforeach()
    set(${out} ${value} PARENT_SCOPE)
endfunction()

file(READ "${PROGRAM}" header LIMIT 4096 HEX)
read_number("${header}" 60 4 pe) # e_lfanew: where the PE header starts
read_number("${header}" ${pe} 4 signature)
if(NOT signature EQUAL 0x4550) # "PE\0\0"
    message(FATAL_ERROR "${PROGRAM}: no PE header")
endif()
# The optional header follows the signature and the 20-byte file header; DllCharacteristics lies
# 70 bytes into it, for 32- and 64-bit programs alike.
math(EXPR characteristics_at "${pe} + 4 + 20 + 70")
read_number("${header}" ${characteristics_at} 2 characteristics)
math(EXPR aware "${characteristics} & 0x8000")
if(aware EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} is not marked Terminal-Server-aware (DllCharacteristics ${characteristics})")
endif()
message(STATUS "${PROGRAM}: DllCharacteristics ${characteristics}, Terminal-Server-aware")
