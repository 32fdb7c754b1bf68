// Function body: asks the page to go to `url`.
location.href = url;
return 'asked';
