// Reads stream addresses one per line and prints, tab-separated, the user, password and host
// that Go's net/url reads in each (go2rtc and MediaMTX parse their sources with it), or "error".
package main

import (
	"bufio"
	"fmt"
	"net/url"
	"os"
)

func main() {
	in := bufio.NewScanner(os.Stdin)
	for in.Scan() {
		u, err := url.Parse(in.Text())
		if err != nil || u.User == nil {
			fmt.Println("error")
			continue
		}
		password, _ := u.User.Password()
		fmt.Printf("%s\t%s\t%s\n", u.User.Username(), password, u.Host)
	}
}
